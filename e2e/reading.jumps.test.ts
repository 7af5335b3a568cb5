import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, startApp } from './support/app'
import { activeId, chooseListMode, followTocEntry, sleep, topInView, waitForStart } from './support/reading'
import { heading, isTocLeaf, type LawData, parentChain, readLaws, stripTags, type SubdivisionRow } from './support/readingData'

// Jumps to the first subdivision after each large table of the test laws, in every list mode. A
// large table draws its first rows at once and the rest a frame later, pushing down what stands
// below it; the jump must hold its target in view all the same. Each jump opens the law in a fresh
// document (a reload in the same window: a new process per case would take far longer), so that
// no table of it has been drawn before; the check comes 2.5 s later, when the text has settled.

const SETTLED = 2500
const cells = (content: string) => (content.match(/<(entry|td)[\s>/]/g) ?? []).length
// Tables above this many cells draw in two steps (the reader's first-paint share).
const LARGE = 60

interface Target {
  law: LawData
  row: SubdivisionRow
  chain: SubdivisionRow[]
  /** Words of the target's text that other subdivisions of the law have least: its search hit. */
  words: string[]
}

function rareWords(law: LawData, row: SubdivisionRow): string[] {
  const words = (r: SubdivisionRow) => new Set(stripTags(`${r.description} ${r.title} ${r.content}`).toLowerCase().match(/\p{L}{6,}/gu) ?? [])
  const count = new Map<string, number>()
  for (const r of law.subdivisions) for (const w of words(r)) count.set(w, (count.get(w) ?? 0) + 1)
  return [...words(row)].sort((a, b) => count.get(a)! - count.get(b)! || b.length - a.length).slice(0, 30)
}

const targets: Target[] = readLaws().flatMap((law) => {
  const rows = law.subdivisions
  return rows.flatMap((r, i) => {
    if (cells(r.content) <= LARGE) return []
    const row = rows.slice(i + 1).find((next) => isTocLeaf(rows, next))
    return row ? [{ law, row, chain: parentChain(rows, row), words: rareWords(law, row) }] : []
  })
}).filter((t, i, all) => all.findIndex((o) => o.row === t.row) === i)
if (targets.length === 0) console.warn('jump tests skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')

const modes = [
  ['pages of 25', { virtual: false, limit: '25' }],
  ['pages of 50', { virtual: false, limit: '50' }],
  ['all items', { virtual: false, limit: 'vollständig' }],
  ['the virtual scroller', { virtual: true, limit: '25' }],
] as const
const name = (t: Target) => `${t.law.abbr} ${heading(t.row)}`

describe.skipIf(targets.length === 0)('a jump past large tables ends with its subdivision in view', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
  })

  /**
   * The law in a fresh document, its first entry shown, and its table of contents, which comes
   * with the whole list: a long law shows its start before.
   */
  async function freshLaw(law: LawData) {
    await app.navigate(`quendal://localhost/law/${law.id}`)
    await app.waitFor(
      `location.pathname === '/law/${law.id}' && !!document.querySelector('#LawTextList li[id]') && !!document.getElementById('TableOfContentsButton')`,
      20_000,
    )
  }

  async function expectInView(t: Target, focused: boolean) {
    const state = await app.execute<{ inView: boolean; top: number }>(
      `return { inView: ${topInView(t.row.id)}, top: document.getElementById('${t.row.id}')?.getBoundingClientRect().top ?? NaN }`,
    )
    expect(state, `${name(t)}: top at y = ${state.top}`).toEqual({ inView: true, top: state.top })
    if (focused) expect(await activeId(app)).toBe(String(t.row.id))
  }

  /** The first of the target's rare words that the law's index answers with the target first. */
  const bestHitWord = (t: Target) =>
    app.executeAsync<string | undefined>(`
      const index = document.getElementById('app').__vue_app__.config.globalProperties.$pinia.state.value.lawContent.indices[args[0]]
      for (const w of args[1]) if ((await index.search(w))[0] === String(args[2])) return w
      return undefined`, t.law.id, t.words, t.row.id)

  it('finds large tables with a subdivision after them in the test laws', () => {
    expect(targets.length).toBeGreaterThanOrEqual(3)
  })

  describe.each(modes)('in %s', (_, mode) => {
    beforeAll(async () => {
      await chooseListMode(app, mode)
    })

    it.each(targets.map((t) => [name(t), t] as const))('from the table of contents to %s', async (_, t) => {
      await freshLaw(t.law)
      await followTocEntry(app, t.row, t.chain, 'key')
      await sleep(SETTLED)
      await expectInView(t, true)
    })

    // The search's jump is the list's, as above; it is tried in one paged mode and the scroller.
    it.skipIf(mode.limit !== '25').each(targets.map((t) => [name(t), t] as const))(
      'to the best search hit while typing, then with Enter, for %s',
      async (_, t) => {
        await freshLaw(t.law)
        await app.waitFor('performance.getEntriesByName("law-index-load").length > 0', 20_000)
        const word = await bestHitWord(t)
        expect(word, `a word whose best hit is ${name(t)}`).toBeTruthy()
        const field = await app.find('#SecondaryNavSearch input')
        await app.click(field)
        await app.type(field, word!)
        await app.waitFor(`document.querySelector('#SearchResults [aria-live]')?.textContent.trim() === ${JSON.stringify(heading(t.row).trim())}`)
        await sleep(SETTLED)
        await expectInView(t, false)
        expect(await activeId(app)).not.toBe(String(t.row.id))
        await app.keys(['Enter'])
        await app.waitFor(`document.activeElement?.id === '${t.row.id}'`)
        await expectInView(t, true)
      },
    )
  })

  it('lets the keyboard reach and scroll a table wider than its box in a narrow window', async () => {
    const stvo = targets.find((t) => t.law.abbr === 'StVO')?.law
    const wide = stvo?.subdivisions.find((r) => r.description.startsWith('Anlage 2'))
    if (!stvo || !wide) return
    const size = await app.windowRect()
    await chooseListMode(app, { virtual: false, limit: 'vollständig' })
    await app.setWindowSize(800, size.height)
    try {
      await freshLaw(stvo)
      const before = await app.execute<string>(
        `const b = document.getElementById('${wide.id}').querySelector('[id^=before_table_]'); b.focus(); return b.id`,
      )
      await app.waitFor(`document.getElementById('${before}').nextElementSibling.getAttribute('tabindex') === '0'`)
      await app.keys(['Tab'])
      const box = await app.execute<{ role: string; name: string; scrolls: boolean }>(`const e = document.activeElement
        return { role: e.getAttribute('role'), name: e.getAttribute('aria-label'), scrolls: e.scrollWidth > e.clientWidth }`)
      expect(box).toEqual({ role: 'region', name: `Tabelle: ${heading(wide)}`, scrolls: true })
      for (let i = 0; i < 5; i++) await app.keys(['ArrowRight'])
      await app.waitFor('document.activeElement.scrollLeft > 0')
      await app.screenshot('reading-wide-table-narrow-window')
    } finally {
      await app.setWindowSize(size.width, size.height)
    }
  })
})
