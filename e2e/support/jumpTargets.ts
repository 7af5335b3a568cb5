import type { App } from './app'
import { heading, isTocLeaf, type LawData, parentChain, readLaws, stripTags, type SubdivisionRow } from './readingData'

// The subdivisions just after the large tables of the test laws. A large table draws its first
// rows at once and the rest after the first paint, pushing down what stands below it: a jump there
// must land, and the reader's place must hold, all the same.

const cells = (content: string) => (content.match(/<(entry|td)[\s>/]/g) ?? []).length
// Tables above this many cells draw in two steps (the reader's first-paint share).
const LARGE = 60

export interface Target {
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

/** The first subdivision to follow in the table of contents after each table of more than 60 cells. */
export function jumpTargets(): Target[] {
  const targets = readLaws().flatMap((law) => {
    const rows = law.subdivisions
    return rows.flatMap((r, i) => {
      if (cells(r.content) <= LARGE) return []
      const row = rows.slice(i + 1).find((next) => isTocLeaf(rows, next))
      return row ? [{ law, row, chain: parentChain(rows, row), words: rareWords(law, row) }] : []
    })
  }).filter((t, i, all) => all.findIndex((o) => o.row === t.row) === i)
  if (targets.length === 0) console.warn('jump tests skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')
  return targets
}

export const listModes = [
  ['pages of 25', { virtual: false, limit: '25' }],
  ['pages of 50', { virtual: false, limit: '50' }],
  ['all items', { virtual: false, limit: 'vollständig' }],
  ['the virtual scroller', { virtual: true, limit: '25' }],
] as const

export const targetName = (t: Target) => `${t.law.abbr} ${heading(t.row)}`

/**
 * The law in a fresh document, its first entry shown, and its table of contents, which comes
 * with the whole list: a long law shows its start before. A fresh document draws every table anew.
 */
export async function freshLaw(app: App, law: LawData, timeoutMs = 20_000): Promise<void> {
  await app.navigate(`quendal://localhost/law/${law.id}`)
  await app.waitFor(
    `location.pathname === '/law/${law.id}' && !!document.querySelector('#LawTextList li[id]') && !!document.getElementById('TableOfContentsButton')`,
    timeoutMs,
  )
}

/** The first of the target's rare words that the law's index answers with the target first. */
export const bestHitWord = (app: App, t: Target) =>
  app.executeAsync<string | undefined>(`
    const index = document.getElementById('app').__vue_app__.config.globalProperties.$pinia.state.value.lawContent.indices[args[0]]
    for (const w of args[1]) if ((await index.search(w))[0] === String(args[2])) return w
    return undefined`, t.law.id, t.words, t.row.id)

/** Types the word whose best hit is the target into the search field, and waits for that hit. */
export async function searchFor(app: App, t: Target, timeoutMs = 20_000): Promise<void> {
  await app.waitFor('performance.getEntriesByName("law-index-load").length > 0', timeoutMs)
  const word = await bestHitWord(app, t)
  if (!word) throw new Error(`no word whose best hit is ${targetName(t)}`)
  const field = await app.find('#SecondaryNavSearch input')
  await app.click(field)
  await app.type(field, word)
  await app.waitFor(`document.querySelector('#SearchResults [aria-live]')?.textContent.trim() === ${JSON.stringify(heading(t.row).trim())}`, timeoutMs)
}
