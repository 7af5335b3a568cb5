import { defineComponent, h, Suspense, type Component } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { i18n } from '@/i18n'

/** Mounts a card inside Suspense (the update card waits while it is set up) with store and catalogue. */
export async function mountCard(card: Component) {
  const host = defineComponent({ render: () => h(Suspense, null, { default: () => h(card) }) })
  const wrapper = mount(host, { global: { plugins: [createPinia(), i18n] }, attachTo: document.body })
  await settle()
  return wrapper
}

/** Lets promises, Vue updates and the dialog widget's timers run. */
export async function settle() {
  for (let i = 0; i < 5; i++) {
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

export const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]')

export function buttonByText(text: string, root: ParentNode = document): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)
  if (!found) throw new Error(`no button "${text}"`)
  return found
}
