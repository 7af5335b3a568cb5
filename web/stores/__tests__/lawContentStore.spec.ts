import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { flushPromises } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import { buildSearchIndex } from '../../../tools/resdb/src/searchIndex'
import { lunr } from '@/utils/lawText/lunrGerman'
import type { Subdivision } from '@/api/records'
import { FIRST_SUBDIVISIONS, sortLaws, useLawContentStore } from '../lawContentStore'

const sub = (id: number, parent: number, title = `T${id}`, description = `§ ${id}`): Subdivision =>
  ({ id, description, title, content: '', footnotes: '', law: 1, parent })

const ids = (nodes: ReturnType<typeof sortLaws>): unknown[] =>
  nodes.map(n => (n.children.length ? [n.id, ids(n.children)] : n.id))

/** An index built by the resource database builder. */
const germanIndex = (docs: { id: number, text: string }[]): string =>
  buildSearchIndex(docs.map(d => ({ id: d.id, description: '', title: '', plain: d.text })))

describe('sortLaws', () => {
  it.each([
    ['children under their parent', [sub(10, -1), sub(11, 10), sub(12, 10), sub(13, -1)], [[10, [11, 12]], 13]],
    ['unknown parent is dropped', [sub(10, -1), sub(11, 10), sub(12, 10), sub(13, -1), sub(14, 99)], [[10, [11, 12]], 13]],
    ['a cycle is dropped', [sub(1, -1), sub(2, 3), sub(3, 2)], [1]],
    ['a repeated id does not recurse forever', [sub(1, -1), sub(2, 1), sub(1, 2)], [[1, [2]]]],
    ['flat list', [sub(1, -1), sub(2, -1)], [1, 2]],
    ['empty list', [], []],
  ])('%s', (_, list, expected) => {
    expect(ids(sortLaws(list))).toEqual(expected)
  })

  it('replaces tags in titles by spaces', () => {
    expect(sortLaws([sub(1, -1, 'Erster<BR/>Teil', '<B>§</B> 1')])[0]).toMatchObject({ title: 'Erster Teil', description: ' §  1' })
  })
})

describe('lawContentStore', () => {
  let fake: FakeTransport
  beforeEach(() => {
    setActivePinia(createPinia())
    fake = new FakeTransport({
      subdivisions_from_law_id: ({ lawId }) => [sub(Number(lawId) * 10, -1)],
      law_index: ({ lawId }) => {
        if (lawId === 2) throw new Error('no index')
        return { law: lawId, json_data: germanIndex([{ id: 10, text: 'Die Gesetze des Landes' }, { id: 11, text: 'Verordnung' }]) }
      },
    }).install()
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })

  it('loads subdivisions and the index once per law', async () => {
    const store = useLawContentStore()
    await store.fetchLawContent(1)
    await store.fetchLawContent(1)
    await store.fetchLawIndex(1)
    await store.fetchLawIndex(1)
    expect(fake.callsOf('subdivisions_from_law_id')).toEqual([{ lawId: 1 }])
    expect(fake.callsOf('law_index')).toEqual([{ lawId: 1 }])
    expect(store.lawContents[1].map(s => s.id)).toEqual([10])
  })

  it.each([
    ['arrives whole', true],
    ['breaks off', false],
  ])('shows a long law\'s first subdivisions while the others arrive; the list that %s', async (_, whole) => {
    const list = Array.from({ length: 3 * FIRST_SUBDIVISIONS }, (_, i) => sub(i + 1, -1))
    const bytes = new TextEncoder().encode(JSON.stringify(list))
    let rest = () => {}
    vi.stubGlobal('fetch', async () => new Response(new ReadableStream({
      start(controller) {
        controller.enqueue(bytes.slice(0, bytes.length / 2))
        rest = () => (whole ? (controller.enqueue(bytes.slice(bytes.length / 2)), controller.close()) : controller.error(new Error('gone')))
      },
    })))
    fake.invokeUnparsed = async () => ({ url: 'quendal://localhost/__answer/x' })
    const store = useLawContentStore()
    const loading = store.fetchLawContent(1)
    await vi.waitFor(() => expect(store.lawStarts[1]?.length).toBeGreaterThanOrEqual(FIRST_SUBDIVISIONS))
    const first = store.lawStarts[1]
    expect(first).toEqual(list.slice(0, first.length))
    expect(1 in store.lawContents).toBe(false)
    rest()
    await loading
    // A list that broke off keeps its start for the reader, which says that the rest did not come.
    expect(store.lawStarts[1]).toBe(whole ? undefined : first)
    if (whole) expect(store.lawContents[1]).toEqual(list)
    if (whole) expect(store.lawContents[1][0]).toBe(first[0])
    else expect(1 in store.lawContents).toBe(false)
    vi.unstubAllGlobals()
  })

  it('reads a long law\'s text only once what it is to wait for has settled, also when that failed', async () => {
    const list = [sub(1, -1), sub(2, -1)]
    const fetched = vi.fn(async () => new Response(JSON.stringify(list)))
    vi.stubGlobal('fetch', fetched)
    fake.invokeUnparsed = async () => ({ url: 'quendal://localhost/__answer/x' })
    const store = useLawContentStore()
    let failed = (_: Error) => {}
    const loading = store.fetchLawContent(1, new Promise((_, reject) => (failed = reject)))
    await flushPromises()
    expect(fetched).not.toHaveBeenCalled()
    failed(new Error('the module did not load'))
    await loading
    expect(store.lawContents[1]).toEqual(list)
    vi.unstubAllGlobals()
  })

  it('searches the loaded index with the German stemmer', async () => {
    const store = useLawContentStore()
    await store.fetchLawIndex(1)
    expect(await store.indices[1].search('Gesetz')).toEqual(['10'])
    expect(store.indexFailed[1]).toBeUndefined()
  })

  it('keeps no entry after a failed load and asks again next time', async () => {
    const store = useLawContentStore()
    await store.fetchLawIndex(2)
    await store.fetchLawIndex(2)
    expect(2 in store.indices).toBe(false)
    expect(fake.callsOf('law_index')).toHaveLength(2)
    expect(console.error).toHaveBeenCalledTimes(2)
  })

  // The older form: built with lunr-languages' own German pipeline, whose queries were cut
  // otherwise than its text.
  const olderForm = () => JSON.stringify(lunr(function () {
    this.use((lunr as unknown as { de: lunr.Builder.Plugin }).de)
    this.ref('id')
    this.field('text')
    this.add({ id: '10', text: 'Die Würde des Menschen' })
  }))

  it.each([
    ['does not parse', () => '{"version":'],
    ['is of the older form', olderForm],
    ['is no index', () => '{"pipeline":["quendal-german-terms"]}'],
  ])('keeps no entry and marks the law for an index that %s', async (_, json) => {
    fake.handlers.law_index = () => ({ law: 3, json_data: json() })
    const store = useLawContentStore()
    await store.fetchLawIndex(3)
    expect(3 in store.indices).toBe(false)
    expect(store.indexFailed[3]).toBe(true)
  })
})
