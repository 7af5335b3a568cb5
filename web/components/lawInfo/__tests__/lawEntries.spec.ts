import { describe, expect, it } from 'vitest'
import type { Law, LawDict } from '@/api/records'
import { bookmarkEntries, firstMatch, groupLaws, letterCounts, libraryEntries, searchPage } from '../lawEntries'

const law = (id: number, abbr: string, title = `Gesetz ${id}`, is_set = false): Law =>
  ({ id, abbr, title, published: '', footnote: '', is_set })
const dict = (laws: Law[]): LawDict => Object.fromEntries(laws.map(l => [l.id, l]))

describe('law list entries', () => {
  it('shows the first 200 laws by abbreviation', () => {
    const laws = Array.from({ length: 250 }, (_, i) => law(i, `L${String(249 - i).padStart(3, '0')}`))
    const entries = libraryEntries(dict(laws), {}, undefined)
    expect(entries).toHaveLength(200)
    expect(entries[0].abbr).toBe('L000')
    expect(entries.at(-1)!.abbr).toBe('L199')
  })

  it('filters by collection and shows nothing for a collection without ids', () => {
    const laws = dict([law(1, 'B'), law(2, 'A'), law(3, 'C')])
    expect(libraryEntries(laws, { 5: [3, 1, 9] }, 5).map(l => l.id)).toEqual([1, 3])
    expect(libraryEntries(laws, {}, 6)).toEqual([])
  })

  it('lists set bookmarks of held laws', () => {
    const laws = dict([law(1, 'A', 'x', true), law(2, 'B', 'y', false)])
    expect(bookmarkEntries(laws, { 1: true, 2: false, 3: true }).map(l => l.id)).toEqual([1])
  })

  it.each([
    [0, 100, 1, true],
    [1, 100, 51, false],
    [1, 120, 51, true],
    [2, 120, 101, false],
  ])('search page %i with %i held results starts at %i, more: %s', (page, count, first, more) => {
    const laws = dict(Array.from({ length: count }, (_, i) => law(i + 1, `L${String(i + 1).padStart(3, '0')}`)))
    const result = searchPage(laws, page, 50)
    expect(result.entries[0].id).toBe(first)
    expect(result.more).toBe(more)
  })

  it('groups digits first, umlauts after Z, empty abbreviations by title', () => {
    const laws = [law(1, 'Zoll'), law(2, 'ÄndG'), law(3, '1. BImSchV'), law(4, '', 'Arbeitsgesetz'), law(5, 'aktG'), law(6, 'AO')]
    expect(groupLaws(laws, 'de').map(g => [g.label, g.items.map(l => l.id)])).toEqual([
      ['1', [3]], ['A', [4, 5, 6]], ['Z', [1]], ['Ä', [2]],
    ])
    const counts = letterCounts(laws)
    expect([counts.A, counts.Z, counts.B]).toEqual([2, 1, 0])
  })

  it('matches title or abbreviation case-sensitively', () => {
    const laws = [law(1, 'AO', 'Abgabenordnung'), law(2, 'BGB', 'Bürgerliches Gesetzbuch')]
    expect(firstMatch(laws, 'gesetz')).toBeUndefined()
    expect(firstMatch(laws, 'Gesetz')?.id).toBe(2)
    expect(firstMatch(laws, '')?.id).toBe(1)
  })
})
