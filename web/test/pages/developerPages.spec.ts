import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { useLawEditStore } from '@/stores/lawEditStore'
import { RenderElements, useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'
import Dashboard from '@/pages/dashboard.vue'
import LawEdit from '@/pages/law/edit.vue'
import Imprint from '@/pages/imprint.vue'

let pinia: ReturnType<typeof createPinia>
beforeEach(() => {
  pinia = createPinia()
  setActivePinia(pinia)
})

describe('developer and placeholder pages', () => {
  it('"/law/edit" shows only its text and leaves the editing store empty', () => {
    const wrapper = mount(LawEdit, { global: { plugins: [pinia] } })
    expect(wrapper.text()).toBe('Hier gibt es aktuell nichts')
    const store = useLawEditStore()
    expect([store.lawContents, store.lawNames, store.current]).toEqual([{}, {}, { id: -1, title: '', items: [] }])
  })

  it('the legal notice titles the top bar and keeps its four headings in order', async () => {
    const topBar = useSecondaryNavigationStore()
    topBar.configureSearchInput({ label: 'x', placeholder: '', icon: '', query: '', onEnter: () => {}, jumpTo: () => {} })
    const wrapper = mount(Imprint, { global: { plugins: [pinia] } })
    await flushPromises()
    expect(wrapper.findAll('h3').map((h) => h.text())).toEqual(
      ['Kontaktdaten', 'Zuständige Aufsichtsbehörde', 'Inhaltlich Verantwortlich', 'Entwicklungsteam'])
    expect(topBar.configuredElements).toEqual([RenderElements.BackButton, RenderElements.Title])
    expect(topBar.titleConfig).toEqual({ title: 'Impressum' })
    expect(wrapper.text()).toContain('[Platzhalter: Name des Herstellers]')
  })

  it.each([['Custom', 6], ['ShowTreeItem', 6], ['Parse', undefined]])('the test area runs "%s" into the console', async (title, length) => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const wrapper = mount(Dashboard, { global: { plugins: [pinia] } })
    await wrapper.get('textarea').setValue('<mp>eins</mp><table><tgroup cols="1"><tbody><row><entry>x</entry></row></tbody></tgroup></table>')
    const button = wrapper.findAll('button').find((b) => b.text() === title)!
    expect(button.element.closest('[role="group"]')?.getAttribute('aria-label')).toBe('Dinge')
    await button.trigger('click')
    const result = log.mock.calls.at(-1)![0]
    if (length !== undefined) expect(result).toHaveLength(length)
    else expect(result.formatted.body).toHaveLength(1)
  })
})
