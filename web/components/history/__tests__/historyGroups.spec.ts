import { describe, expect, it } from 'vitest'
import { groupVisits } from '../list/historyGroups'

const now = new Date(2026, 2, 18, 15, 30) // local time
const midnight = new Date(2026, 2, 18).getTime()
const at = (ms: number, path = `/p${ms}`) => ({ timestamp: Math.floor(ms / 1000), name: 'laws', label: '', path, query: '' })
const keyOf = (ms: number) => groupVisits([at(ms)], now)[0]?.key

describe('groupVisits', () => {
  it.each([
    ['00:00 today', midnight, 'today'],
    ['later than now', midnight + 20 * 3_600_000, 'today'],
    ['23:59 yesterday', midnight - 60_000, 'yesterday'],
    ['00:00 yesterday', midnight - 86_400_000, 'yesterday'],
    ['exactly seven days before midnight', midnight - 7 * 86_400_000, 'thisWeek'],
    ['one second earlier', midnight - 7 * 86_400_000 - 1000, 'before'],
  ])('%s is %s', (_, ms, key) => {
    expect(keyOf(ms)).toBe(key)
  })

  it('skips entries without a time stamp, drops empty groups and shows four per group in list order', () => {
    const pages = [
      ...[1, 2, 3, 4, 5].map((h) => at(midnight + h * 3_600_000)),
      { name: 'index', label: '', path: '/', query: '' },
      { ...at(0), timestamp: 0 },
      at(midnight - 30 * 86_400_000),
    ]
    const groups = groupVisits(pages, now)
    expect(groups.map((g) => g.key)).toEqual(['today', 'before'])
    expect(groups[0].items.map((p) => p.path)).toEqual(pages.slice(0, 4).map((p) => p.path))
  })
})
