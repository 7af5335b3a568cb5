import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import { useLawContentStore } from '@/stores/lawContentStore'
import LandingAbout from '../about/LandingAbout.vue'

describe('welcome card', () => {
  it('empties the table of contents and leads to the library', async () => {
    const pinia = createPinia()
    setActivePinia(pinia)
    useLawContentStore().arrayTree = [{ id: 1, description: '§ 1', title: '', children: [] }]
    const page = { render: () => null }
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: page }, { path: '/laws', component: page }] })
    await router.push('/')
    const push = vi.spyOn(router, 'push')
    const wrapper = mount(LandingAbout, { global: { plugins: [pinia, i18n, router] } })
    expect(useLawContentStore().arrayTree).toEqual([])
    expect(wrapper.get('h2').text()).toBe('Willkommen bei der Quendalia')
    await wrapper.get('button[aria-label="Zu den Gesetzen"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/laws')
    // A new history entry, not a replacement.
    expect(push).toHaveBeenCalledWith('/laws')
  })
})
