import type { VisitedPage } from '@/api/records'

export type HistoryGroupKey = 'today' | 'yesterday' | 'thisWeek' | 'before'

export interface HistoryGroup {
  key: HistoryGroupKey
  items: VisitedPage[]
}

const DAY_MS = 86_400_000
const SHOWN_PER_GROUP = 4

/**
 * Groups visits by whole 24-hour steps back from local midnight of `now`;
 * visits without a time stamp are left out, empty groups dropped.
 */
export function groupVisits(pages: VisitedPage[], now: Date = new Date()): HistoryGroup[] {
  const todayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime()
  const bounds: [HistoryGroupKey, number][] = [
    ['today', todayStart],
    ['yesterday', todayStart - DAY_MS],
    ['thisWeek', todayStart - 7 * DAY_MS],
    ['before', -Infinity],
  ]
  const groups = new Map<HistoryGroupKey, VisitedPage[]>(bounds.map(([key]) => [key, []]))
  for (const page of pages) {
    if (!page.timestamp) continue
    const ms = page.timestamp * 1000
    const [key] = bounds.find(([, start]) => ms >= start)!
    groups.get(key)!.push(page)
  }
  return [...groups]
    .filter(([, items]) => items.length > 0)
    .map(([key, items]) => ({ key, items: items.slice(0, SHOWN_PER_GROUP) }))
}
