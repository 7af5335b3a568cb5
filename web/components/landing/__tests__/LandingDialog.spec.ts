import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { mount, type VueWrapper } from '@vue/test-utils'
import LandingDialog from '../LandingDialog.vue'
import { dialog, settle } from './mountCard'

// A page with a main region, an opener and a dialog holding one closing button, as the cards have.
// The reset card's tests close it every other way.
function page(openAtStart = false) {
  return defineComponent({
    setup() {
      const open = ref(openAtStart)
      return () => h('main', { tabindex: -1 }, [
        h('button', { id: 'opener', onClick: () => (open.value = true) }, 'Öffnen'),
        h('button', { id: 'elsewhere' }, 'Anderswo'),
        h(LandingDialog, { open: open.value, title: 'Titel', onClose: () => (open.value = false) }, () =>
          h('button', { onClick: () => (open.value = false) }, 'Abbrechen')),
      ])
    },
  })
}

let wrapper: VueWrapper | undefined
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

async function openFromButton() {
  wrapper = mount(page(), { attachTo: document.body })
  const opener = document.getElementById('opener')!
  opener.focus()
  opener.click()
  await settle()
  expect(dialog()!.contains(document.activeElement)).toBe(true)
  return opener
}

const escape = () => document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))

describe('dialog focus', () => {
  it('leaves the focus where a click outside the panel put it', async () => {
    await openFromButton()
    const elsewhere = document.getElementById('elsewhere')!
    elsewhere.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    elsewhere.focus()
    elsewhere.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    await settle()
    expect(dialog()).toBeNull()
    expect(document.activeElement).toBe(elsewhere)
  })

  it('gives a dialog that opened on its own back to the main region', async () => {
    wrapper = mount(page(true), { attachTo: document.body })
    await settle()
    expect(dialog()).not.toBeNull()
    escape()
    await settle()
    expect(document.activeElement?.tagName).toBe('MAIN')
  })
})
