import type lunr from 'lunr'
import type { Subdivision } from '@/api/records'
import type { LawTextSearchResultItem } from '@/stores/secondaryNavigationStore'
import { stripTagsStrict } from '@/utils/lawText/stripTags'

export function subdivisionHeading(item: Pick<Subdivision, 'description' | 'title'>): string {
  return `${stripTagsStrict(item.description)} ${stripTagsStrict(item.title)}`
}

/**
 * Searches a law's index and turns the hits into result items, best first.
 * A hit's subdivision is found by its position (ids of one law are consecutive),
 * else by its id; a hit that names no loaded subdivision is left out.
 */
export function searchLawText(index: lunr.Index, subdivisions: Subdivision[], query: string): LawTextSearchResultItem[] {
  const base = subdivisions[0]?.id ?? 0
  let byId: Map<number, Subdivision> | undefined
  const find = (id: number) => {
    const atPosition = subdivisions[id - base]
    if (atPosition?.id === id) return atPosition
    byId ??= new Map(subdivisions.map(s => [s.id, s]))
    return byId.get(id)
  }
  const items: LawTextSearchResultItem[] = []
  for (const result of index.search(query)) {
    const id = Number(result.ref)
    const subdivision = find(id)
    if (subdivision)
      items.push({ id, visibleText: subdivisionHeading(subdivision), snipped: '', describedBy: true })
  }
  return items
}
