import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'
import { lunr } from '@/utils/lawText/lunrGerman'
import { useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'
import { useLawContentStore } from '@/stores/lawContentStore'
import { useLawDisplayStore } from '@/stores/lawDisplayStore'
import NavigationSecondary from '@/components/navigation/secondaryNav/NavigationSecondary.vue'
import { buildSearchIndex } from '../../../../tools/resdb/src/searchIndex'
import LawReader from '../LawReader.vue'
import { FIRST_SUBDIVISIONS } from '@/stores/lawContentStore'

const subdivisions = [
  { id: 10, description: 'Art 1', title: '', content: '<mp><s>Die Würde des Menschen ist unantastbar.</s></mp>', footnotes: '', law: 1, parent: -1 },
  { id: 11, description: 'Art 2', title: '', content: '<mp><s>Eine Tat, die begangen wurde.</s></mp>', footnotes: '', law: 1, parent: -1 },
]
const docs = [
  { id: 10, description: 'Art 1', title: '', plain: 'Die Würde des Menschen ist unantastbar.' },
  { id: 11, description: 'Art 2', title: '', plain: 'Eine Tat, die begangen wurde.' },
]
// As an older build wrote it: lunr-languages' own pipeline, which cut queries otherwise than text.
const olderForm = () => JSON.stringify(lunr(function () {
  this.use((lunr as unknown as { de: lunr.Builder.Plugin }).de)
  this.ref('id')
  this.field('text')
  docs.forEach(d => this.add({ id: String(d.id), text: d.plain }))
}))
const UNAVAILABLE = 'Die Suche ist für dieses Gesetz nicht verfügbar: sein Suchindex konnte nicht geladen werden.'

async function openReader(index: () => string | Promise<string>) {
  const setup = plugins()
  new FakeTransport({
    law_bookmarks: () => [],
    law_from_id: () => ({ id: 1, title: 'Grundgesetz', abbr: 'GG', published: '', footnote: '' }),
    subdivisions_from_law_id: () => subdivisions,
    law_index: async () => ({ law: 1, json_data: await index() }),
  }).install()
  const bar = mount(NavigationSecondary, { global: setup.global, attachTo: document.body })
  mount(LawReader, { props: { lawId: 1 }, global: setup.global, attachTo: document.body })
  await vi.waitFor(() => expect(document.querySelector('#SecondaryNavSearch input')).not.toBeNull(), { timeout: 2000 })
  await new Promise(resolve => setTimeout(resolve, 50))
  await flushPromises()
  return { bar, topBar: useSecondaryNavigationStore() }
}

describe('the reader\'s search', () => {
  beforeEach(() => {
    document.body.innerHTML = ''
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })

  it('answers "Würde" with the article that says it before the one that says "wurde"', async () => {
    const { topBar } = await openReader(() => buildSearchIndex(docs))
    topBar.searchInputConfig!.query = 'Würde'
    await vi.waitFor(() => expect(topBar.searchResultConfig.items.map(i => i.id)).toEqual([10, 11]))
  })

  it('has its search field while a long law\'s start shows, and searches once the whole list has come', async () => {
    const long = Array.from({ length: FIRST_SUBDIVISIONS + 20 }, (_, i) => ({ ...subdivisions[1], id: 100 + i, description: `Art ${i + 1}` }))
    long[long.length - 1] = { ...subdivisions[0], id: 100 + long.length - 1 }
    const bytes = new TextEncoder().encode(JSON.stringify(long))
    let rest = () => {}
    vi.stubGlobal('fetch', async () => new Response(new ReadableStream({
      start(controller) {
        controller.enqueue(bytes.slice(0, bytes.length * 0.9))
        rest = () => (controller.enqueue(bytes.slice(bytes.length * 0.9)), controller.close())
      },
    })))
    const setup = plugins()
    const fake = new FakeTransport({
      law_bookmarks: () => [],
      law_from_id: () => ({ id: 1, title: 'Langes Gesetz', abbr: 'LG', published: '', footnote: '' }),
      law_index: () => ({ law: 1, json_data: buildSearchIndex(long.map(l => ({ ...l, plain: l.content.replace(/<[^>]*>/g, '') }))) }),
    }).install()
    fake.invokeUnparsed = async (cmd, args) => (cmd === 'subdivisions_from_law_id'
      ? { url: 'quendal://localhost/__answer/x' }
      : { json: JSON.stringify(await fake.invoke(cmd, args)) })
    mount(NavigationSecondary, { global: setup.global, attachTo: document.body })
    mount(LawReader, { props: { lawId: 1 }, global: setup.global, attachTo: document.body })
    await vi.waitFor(() => expect(document.querySelector('#SecondaryNavSearch input')).not.toBeNull(), { timeout: 2000 })
    const topBar = useSecondaryNavigationStore()
    expect(document.querySelectorAll('#LawTextList li[id]').length).toBeLessThan(long.length)
    topBar.searchInputConfig!.query = 'Würde'
    await new Promise(resolve => setTimeout(resolve, 100))
    expect(topBar.searchResultConfig.items).toEqual([])
    rest()
    await vi.waitFor(() => expect(topBar.searchResultConfig.items.map(i => i.id)).toContain(long.at(-1)!.id))
    vi.unstubAllGlobals()
  })

  it('searches what was typed while the index loaded once it has loaded', async () => {
    let loaded = (_: string) => {}
    const { topBar } = await openReader(() => new Promise<string>(done => (loaded = done)))
    topBar.searchInputConfig!.query = 'Würde'
    await flushPromises()
    expect(topBar.searchResultConfig.items).toEqual([])
    loaded(buildSearchIndex(docs))
    await vi.waitFor(() => expect(topBar.searchResultConfig.items.map(i => i.id)).toEqual([10, 11]))
  })

  it('reads typed signs as words, leaving no error and no hits of an earlier keystroke', async () => {
    const { topBar } = await openReader(() => buildSearchIndex(docs))
    const hits = () => topBar.searchResultConfig.items.map(i => i.id)
    // Each query's hits differ from those of the one before, so a list left standing shows.
    for (const [query, expected] of [['Würde', [10, 11]], [':', []], ['Würde~', [10, 11]], ['   ', []], ['Tat:', [11]], ['*', []], ['-Tat', [11]], ['+', []]] as const) {
      topBar.searchInputConfig!.query = query
      await vi.waitFor(() => expect(hits(), query).toEqual(expected))
    }
    expect(console.error).not.toHaveBeenCalled()
  })

  it.each([
    ['of the older form', olderForm],
    ['that does not parse', () => '{"version":'],
  ])('keeps the law readable with an index %s, its search field saying search is unavailable', async (_, index) => {
    const { bar, topBar } = await openReader(index)
    await vi.waitFor(() => expect(bar.find('#SecondaryNavSearch input').attributes('placeholder')).toBe(UNAVAILABLE))
    expect(bar.find('#SecondaryNavSearch input').attributes('aria-describedby')).toBe('SecondaryNavSearchUnavailable')
    await bar.find('#SecondaryNavSearch input').trigger('focus')
    topBar.searchInputConfig!.query = 'Würde'
    await flushPromises()
    expect(bar.find('#SearchResults [aria-live]').text()).toBe(UNAVAILABLE)
    expect(topBar.searchResultConfig.items).toEqual([])
  })
})

describe('the reader of a law left before it has come', () => {
  beforeEach(() => {
    document.body.innerHTML = ''
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })

  const laws: Record<number, { title: string, subdivisions: typeof subdivisions }> = {
    1: { title: 'Erstes Gesetz', subdivisions },
    2: { title: 'Zweites Gesetz', subdivisions: subdivisions.map(s => ({ ...s, id: s.id + 100, law: 2, description: `§ ${s.id}` })) },
  }

  // Waits at `held` for the first law's header, list or index while the second is opened.
  it.each(['law_from_id', 'subdivisions_from_law_id', 'law_index'])('writes nothing of it beside the next law once left (held at %s)', async (held) => {
    let release = () => {}
    const gate = new Promise<void>(done => (release = done))
    const answer = (cmd: string, value: (id: number) => unknown) => async (args: Record<string, unknown>) => {
      const id = Number(args.lawId ?? args.id)
      if (id === 1 && cmd === held) await gate
      return value(id)
    }
    const setup = plugins()
    new FakeTransport({
      law_bookmarks: () => [],
      law_from_id: answer('law_from_id', id => ({ id, title: laws[id].title, abbr: `G${id}`, published: '', footnote: '' })),
      subdivisions_from_law_id: answer('subdivisions_from_law_id', id => laws[id].subdivisions),
      law_index: answer('law_index', id => ({ law: id, json_data: buildSearchIndex(docs.map(d => ({ ...d, id: laws[id].subdivisions[0].id }))) })),
    }).install()
    mount(NavigationSecondary, { global: setup.global, attachTo: document.body })
    const first = mount(LawReader, { props: { lawId: 1 }, global: setup.global, attachTo: document.body })
    await new Promise(resolve => setTimeout(resolve, 30))
    first.unmount()
    mount(LawReader, { props: { lawId: 2 }, global: setup.global, attachTo: document.body })
    const topBar = useSecondaryNavigationStore()
    const content = useLawContentStore()
    await vi.waitFor(() => expect(content.arrayTree.map(n => n.id)).toEqual([110, 111]), { timeout: 2000 })
    release()
    await new Promise(resolve => setTimeout(resolve, 100))
    await flushPromises()
    expect(content.arrayTree.map(n => n.id)).toEqual([110, 111])
    expect(topBar.titleConfig?.title).toBe('Zweites Gesetz')
    expect(useLawDisplayStore().currentId).toBe(2)
    // The second law's search answers from its own index and list.
    topBar.searchInputConfig!.query = 'Würde'
    await vi.waitFor(() => expect(topBar.searchResultConfig.items.map(i => i.id)).toEqual([110]))
  })
})
