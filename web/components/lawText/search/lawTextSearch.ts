import type { Subdivision } from '@/api/records'
import type { LawTextSearchResultItem } from '@/stores/secondaryNavigationStore'
import { stripTagsStrict } from '@/utils/lawText/stripTags'

export function subdivisionHeading(item: Pick<Subdivision, 'description' | 'title'>): string {
  return `${stripTagsStrict(item.description)} ${stripTagsStrict(item.title)}`
}

/**
 * Turns the refs of a search's hits (best first) into result items.
 * A hit's subdivision is found by its position (ids of one law are consecutive),
 * else by its id; a hit that names no loaded subdivision is left out.
 */
export function searchLawText(refs: string[], subdivisions: Subdivision[]): LawTextSearchResultItem[] {
  const base = subdivisions[0]?.id ?? 0
  let byId: Map<number, Subdivision> | undefined
  const find = (id: number) => {
    const atPosition = subdivisions[id - base]
    if (atPosition?.id === id) return atPosition
    byId ??= new Map(subdivisions.map(s => [s.id, s]))
    return byId.get(id)
  }
  const items: LawTextSearchResultItem[] = []
  for (const ref of refs) {
    const id = Number(ref)
    const subdivision = find(id)
    if (subdivision)
      items.push({ id, visibleText: subdivisionHeading(subdivision), snipped: '', describedBy: true })
  }
  return items
}
