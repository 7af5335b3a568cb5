import { describe, expect, it } from 'vitest'
import { splitErrors } from '../data/splitErrors'

describe('splitErrors', () => {
  it.each([
    ['empty text gives one empty piece', '', ['']],
    ['no full stop gives the whole text', 'Failed to open database: locked', ['Failed to open database: locked']],
    ['two inner full stops give three pieces, untrimmed', 'A failed. B failed. C', ['A failed', ' B failed', ' C']],
    ['a file name is cut too', 'Could not copy default.sqlite', ['Could not copy default', 'sqlite']],
  ])('%s', (_, text, pieces) => {
    expect(splitErrors(text)).toEqual(pieces)
  })
})
