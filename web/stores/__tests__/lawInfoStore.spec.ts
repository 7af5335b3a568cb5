import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { flushPromises } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import type { Law } from '@/api/records'
import { useLawInfoStore } from '../lawInfoStore'
import { useLogStore } from '../logStore'

const law = (id: number, abbr = `L${id}`): Law => ({ id, title: `Gesetz ${id}`, abbr, published: '', footnote: '' })

describe('lawInfoStore', () => {
  let fake: FakeTransport
  let bookmarked: Law[]
  beforeEach(() => {
    setActivePinia(createPinia())
    vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    bookmarked = [law(1)]
    fake = new FakeTransport({
      law_bookmarks: () => bookmarked,
      law_from_id: ({ id }) => {
        if (id === 404) throw new Error('no row')
        return law(Number(id))
      },
      law_all: () => [law(1), law(2)],
      law_collections: () => [{ id: 5, name: 'Sammlung' }],
      law_collection: () => [law(2), law(1)],
      set_bookmark_for_law_id: ({ lawId, bookmark }) => ({ timestamp: 1, law: lawId, is_set: bookmark }),
    }).install()
  })
  const commands = () => fake.calls.map(c => c.cmd)
  const messages = () => useLogStore().infos.map(e => e.message)

  it('fetches the bookmark map first and does not ask again for a held law', async () => {
    const store = useLawInfoStore()
    await store.fetchLawInfo(3)
    expect(store.laws[3]).toMatchObject({ id: 3, is_set: false })
    await store.fetchLawInfo('3')
    await store.fetchLawInfo(1)
    expect(commands()).toEqual(['law_bookmarks', 'law_from_id'])
    expect(fake.callsOf('law_from_id')).toEqual([{ id: 3 }])
    expect(messages()).toEqual(['fetchLawInfo3', 'fetchLawInfoBookmarks'])
    expect(store.laws[1].is_set).toBe(true)
  })

  it('asks for the bookmarks again while the map stays empty', async () => {
    bookmarked = []
    const store = useLawInfoStore()
    await store.fetchLawInfo(3)
    await store.fetchLawInfo(4)
    expect(commands()).toEqual(['law_bookmarks', 'law_from_id', 'law_bookmarks', 'law_from_id'])
  })

  it('keeps no law after a failed law_from_id and writes one console line', async () => {
    const store = useLawInfoStore()
    const before = JSON.stringify(store.$state)
    bookmarked = []
    await store.fetchLawInfo(404)
    expect(JSON.stringify(store.$state)).toBe(before)
    expect(console.error).toHaveBeenCalledTimes(1)
    expect(String(vi.mocked(console.error).mock.calls[0][0])).toContain('no row')
  })

  it('completes fetchLawInfoList once law_all is sent and logs every call', async () => {
    let answer!: () => void
    const held = fake.handlers.law_all
    fake.handlers.law_all = args => new Promise(resolve => (answer = () => resolve(held(args))))
    const store = useLawInfoStore()
    await store.fetchLawInfoList(0, 200)
    expect(fake.callsOf('law_all')).toEqual([{ page: 0, limit: 200 }])
    expect(store.laws[2]).toBeUndefined()
    answer()
    await flushPromises()
    expect(store.laws[2]).toMatchObject({ is_set: false })
    expect(store.laws[1]).toMatchObject({ is_set: true })
    await store.fetchLawInfoList(0, 200)
    expect(messages().filter(m => m === 'fetchLawInfoList0-200')).toHaveLength(2)
  })

  it.each([
    ['missing', undefined, true],
    ['false', false, true],
    ['true', true, false],
  ])('toggles a bookmark whose entry is %s', async (_, entry, sent) => {
    const store = useLawInfoStore()
    if (entry !== undefined) store.bookmarks[9] = entry
    store.laws[9] = { ...law(9), is_set: entry ?? false }
    await store.toggleLawInfoBookmark(9)
    expect(fake.callsOf('set_bookmark_for_law_id')).toEqual([{ lawId: 9, bookmark: sent }])
    await flushPromises()
    expect(store.bookmarks[9]).toBe(sent)
    expect(store.laws[9].is_set).toBe(sent)
    expect(messages()).toContain('toggleLawInfoBookmark 9')
  })

  it('does not fetch the map again after the only bookmark is cleared', async () => {
    const store = useLawInfoStore()
    await store.fetchLawInfoBookmarks()
    await store.toggleLawInfoBookmark(1)
    await flushPromises()
    expect(store.bookmarks).toEqual({ 1: false })
    await store.fetchLawInfo(7)
    expect(commands().filter(c => c === 'law_bookmarks')).toHaveLength(1)
  })

  it('changes only the map for a bookmark answer of a law it does not hold', async () => {
    const store = useLawInfoStore()
    await store.toggleLawInfoBookmark(42)
    await flushPromises()
    expect(store.bookmarks[42]).toBe(true)
    expect(store.laws[42]).toBeUndefined()
  })

  it('fetches the collections once and the laws of a collection in order', async () => {
    const store = useLawInfoStore()
    await store.fetchLawInfoBookmarks()
    await store.fetchAvailableLawInfoCollections()
    await flushPromises()
    await store.fetchAvailableLawInfoCollections()
    await store.fetchCollectionLaws(5)
    expect(store.collections).toEqual([{ id: 5, name: 'Sammlung' }])
    expect(store.collectionLaws[5]).toEqual([2, 1])
    expect(store.laws[1].is_set).toBe(true)
    expect(commands().filter(c => c === 'law_collections')).toHaveLength(1)
    expect(messages()).toEqual(['fetchLawInfoBookmarks', 'fetchAvailableLawInfoCollections', 'fetchCollectionLaws'])
  })
})
