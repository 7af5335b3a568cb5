import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { i18n } from '@/i18n'
import { FakeTransport } from '@/test/fakeTransport'
import type { Collection, Law } from '@/api/records'
import { useSearchBarStore } from '@/stores/searchBarStore'
import SearchPage from '@/pages/lawScope/search.vue'
import LawInfoQuickselect from '../quickselect/LawInfoQuickselect.vue'

const law = (id: number): Law => ({ id, title: `Gesetz ${id}`, abbr: `L${String(id).padStart(3, '0')}`, published: '', footnote: '' })
const frame = () => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve)))

describe('search results status', () => {
  let fake: FakeTransport
  let found = 0
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.spyOn(console, 'log').mockImplementation(() => {})
    fake = new FakeTransport({
      law_bookmarks: () => [],
      law_from_search_query: ({ limit }) => Array.from({ length: Math.min(found, Number(limit)) }, (_, i) => law(i + 1)),
    }).install()
  })

  async function search(count: number) {
    found = count
    const store = useSearchBarStore()
    store.laws = {}
    store.page = 0
    let answer!: () => void
    const held = fake.handlers.law_from_search_query
    fake.handlers.law_from_search_query = args => new Promise(resolve => (answer = () => resolve(held(args))))
    await store.fetchLawList(0, store.limit)
    return answer
  }

  it.each([
    [0, 'Keine Gesetze gefunden'],
    [1, '1 Gesetz gefunden'],
    [37, '37 Gesetze gefunden'],
    // Page 0 brings at most 100: there may be more.
    [130, 'Mindestens 100 Gesetze gefunden'],
  ])('%i results: a polite live region says "%s", empty until the answer', async (count, text) => {
    const wrapper = mount(SearchPage, { global: { plugins: [i18n], stubs: { RouterLink: true } } })
    const answer = await search(count)
    await frame()
    const status = wrapper.get('[role="status"]')
    expect(status.text()).toBe('')
    answer()
    await flushPromises()
    expect(status.text()).toBe(text)
    expect(wrapper.find('#lawInfoList').exists()).toBe(count > 0)
  })
})

describe('collection list box', () => {
  const collection: Collection = { id: 3, name: 'Zivilrecht' }
  it.each([
    [[], true, 'Keine Gesetzessammlungen vorhanden', false],
    // Not answered yet: nothing is claimed.
    [[], false, 'Gesetzessammlung', true],
    [[collection], true, 'Gesetzessammlung', true],
  ])('with %j (answered: %s) shows "%s"', (collections, answered, text, hasButton) => {
    const wrapper = mount(LawInfoQuickselect, {
      props: { items: [], collections, collectionsAnswered: answered },
      global: { plugins: [i18n] },
    })
    const box = wrapper.get('[role="group"]').element.firstElementChild!
    expect(box.textContent).toContain(text)
    expect(box.querySelector('button') !== null).toBe(hasButton)
  })
})
