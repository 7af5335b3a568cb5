import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { flushPromises } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import type { Law } from '@/api/records'
import { useSearchBarStore } from '../searchBarStore'
import { useLawInfoStore } from '../lawInfoStore'

const law = (id: number): Law => ({ id, title: `Gesetz ${id}`, abbr: `L${String(id).padStart(3, '0')}`, published: '', footnote: '' })

describe('searchBarStore', () => {
  let fake: FakeTransport
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.spyOn(console, 'log').mockImplementation(() => {})
    fake = new FakeTransport({
      law_bookmarks: () => [law(2)],
      law_from_search_query: ({ page, limit }) => {
        const offset = page === 0 ? 0 : Number(page) * Number(limit) + 50
        return Array.from({ length: Math.max(0, Math.min(Number(limit), 120 - offset)) }, (_, i) => law(offset + i + 1))
      },
    }).install()
  })

  it.each([
    [0, 100],
    [1, 50],
    [2, 50],
  ])('page %i asks for %i rows', async (page, limit) => {
    await useSearchBarStore().fetchLawList(page, 50)
    expect(fake.callsOf('law_from_search_query')).toEqual([{ page, limit, searchQuery: '' }])
  })

  it('sends the bookmarks request first and the query without trailing white space', async () => {
    const store = useSearchBarStore()
    store.searchInput = '  Straf \t '
    await store.fetchLawList(0, store.limit)
    expect(fake.calls.map(c => c.cmd)).toEqual(['law_bookmarks', 'law_from_search_query'])
    expect(fake.callsOf('law_from_search_query')[0].searchQuery).toBe('  Straf')
  })

  it('adds later pages to the results and shares them with the law information store', async () => {
    let answer!: () => void
    const held = fake.handlers.law_from_search_query
    fake.handlers.law_from_search_query = args => new Promise(resolve => (answer = () => resolve(held(args))))
    const store = useSearchBarStore()
    await store.fetchLawList(0, 50)
    expect(Object.keys(store.laws)).toHaveLength(0)
    answer()
    await flushPromises()
    fake.handlers.law_from_search_query = held
    expect(Object.keys(store.laws)).toHaveLength(100)
    await store.fetchLawList(1, 50)
    await flushPromises()
    expect(Object.keys(store.laws)).toHaveLength(120)
    expect(store.page).toBe(1)
    expect(useLawInfoStore().laws[2]).toMatchObject({ is_set: true })
    expect(store.laws[3]).toMatchObject({ is_set: false })
  })
})
