import type { BookmarkDict, CollectionDict, Law, LawDict } from '@/api/records'

export const PAGE_SIZE = 200
export const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('')

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0)

/** Sorted by `abbr` in code-unit order and cut to the first `count`. */
export function firstByAbbr(laws: Law[], count = PAGE_SIZE, from = 0): Law[] {
  return [...laws].sort((a, b) => byCodeUnits(a.abbr, b.abbr)).slice(from, from + count)
}

/** The library's entries: every held law, or the held laws of the chosen collection. */
export function libraryEntries(laws: LawDict, collectionLaws: CollectionDict, filter: number | undefined): Law[] {
  if (filter === undefined) return firstByAbbr(Object.values(laws))
  const ids = collectionLaws[filter]
  if (!ids) return []
  return firstByAbbr(ids.map(id => laws[id]).filter((law): law is Law => law !== undefined))
}

export function bookmarkEntries(laws: LawDict, bookmarks: BookmarkDict): Law[] {
  const held = Object.entries(bookmarks)
    .filter(([, set]) => set)
    .map(([id]) => laws[Number(id)])
    .filter((law): law is Law => law?.is_set === true)
  return firstByAbbr(held)
}

/** The shown page of the search results and whether a later page holds results. */
export function searchPage(laws: LawDict, page: number, limit: number): { entries: Law[], more: boolean } {
  const all = Object.values(laws)
  return { entries: firstByAbbr(all, limit, page * limit), more: all.length > (page + 1) * limit }
}

/**
 * How many search results are known: the requests so far reach (page + 2) · limit results
 * (the shown page and the next), so holding that many, more may follow.
 */
export function foundCount(laws: LawDict, page: number, limit: number): { count: number, atLeast: boolean } {
  const count = Object.keys(laws).length
  return { count, atLeast: count > 0 && count >= (page + 2) * limit }
}

export function groupKey(law: Pick<Law, 'abbr' | 'title'>): string {
  return (law.abbr !== '' ? law.abbr : law.title).charAt(0).toUpperCase()
}

/** Groups by first letter: groups in code-unit order, entries by `abbr` in the page's locale. */
export function groupLaws(laws: Law[], locale?: string): { label: string, items: Law[] }[] {
  const groups = new Map<string, Law[]>()
  for (const law of laws) {
    const key = groupKey(law)
    const group = groups.get(key)
    if (group) group.push(law)
    else groups.set(key, [law])
  }
  const collator = new Intl.Collator(locale)
  return [...groups.keys()].sort(byCodeUnits).map(label => ({
    label,
    items: groups.get(label)!.sort((a, b) => collator.compare(a.abbr, b.abbr)),
  }))
}

/** How many entries begin with each letter; an empty `abbr` counts for no letter. */
export function letterCounts(laws: Law[]): Record<string, number> {
  const counts = Object.fromEntries(LETTERS.map(letter => [letter, 0]))
  for (const law of laws) {
    const first = law.abbr.charAt(0).toUpperCase()
    if (first in counts) counts[first]++
  }
  return counts
}

/** The first entry whose title or abbreviation contains the query (case counts). */
export function firstMatch(laws: Law[], query: string): Law | undefined {
  return laws.find(law => law.title.includes(query) || law.abbr.includes(query))
}
