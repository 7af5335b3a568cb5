import { describe, expect, it } from 'vitest'
import { buildSearchIndex } from '../../../../tools/resdb/src/searchIndex'
import { loadLawIndex } from '../lunrGerman'
import { queryClauses, searchTyped } from '../searchQuery'

const index = loadLawIndex(buildSearchIndex([
  { id: 10, description: '§ 1', title: 'Kauf', plain: 'Der Kauf einer Sache.' },
  { id: 11, description: '§ 2', title: 'Miete', plain: 'Die Miete einer Wohnung.' },
  { id: 12, description: '§ 3', title: '', plain: 'Kauf bricht nicht Miete.' },
  { id: 13, description: '§ 4', title: 'Schenkung', plain: 'Eine Schenkung.' },
]))
const found = (query: string) => searchTyped(index, query).map(hit => Number(hit.ref)).sort()

describe('a typed query', () => {
  it.each([
    // Signs alone and blanks look for nothing.
    [':', []], ['~', []], ['^', []], ['+', []], ['-', []], ['*', []], ['   ', []], ['+ - :', []],
    // What the engine cannot read is read as its words.
    ['Kauf:', [10, 12]], ['title:Kauf', [10, 12]], ['Kauf~', [10, 12]], ['Kauf^', [10, 12]], ['Kauf -', [10, 12]],
    // Only absent terms would list every other unit: read as the words typed.
    ['-Miete', [11, 12]], ['-Miete -Kauf', [10, 11, 12]],
    // A leading wildcard and a large edit distance are bounded.
    ['*Kauf', [10, 12]], ['**ete', []], ['Kauf~9', [10, 12]],
    // What the engine reads and that looks for something stays the engine's.
    ['Kauf^10', [10, 12]], ['+Kauf -Miete', [10]], ['heading:Miete', [11]], ['Kau*', [10, 12]], ['Kauf Schenkung', [10, 12, 13]],
  ])('%j finds %j', (query, expected) => {
    expect(found(query)).toEqual(expected)
  })

  it('keeps the engine\'s reading of field, presence, boost and trailing wildcard', () => {
    expect(queryClauses('+heading:Kauf^3 -Mie*', ['heading', 'text'])).toMatchObject([
      { term: 'kauf', fields: ['heading'], presence: 2, boost: 3 },
      { term: 'mie*', presence: 3, usePipeline: false },
    ])
  })
})
