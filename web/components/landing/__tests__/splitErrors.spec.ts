import { describe, expect, it } from 'vitest'
import { splitErrors } from '../data/splitErrors'

describe('splitErrors', () => {
  it.each([
    ['empty text gives one empty piece', '', ['']],
    ['no full stop gives the whole text', 'Failed to open database: locked', ['Failed to open database: locked']],
    ['two inner full stops give three pieces, untrimmed', 'A failed. B failed. C', ['A failed', ' B failed', ' C']],
    ['a closing full stop ends the last sentence', 'A failed. B failed.', ['A failed', ' B failed', '']],
    [
      'a path and a file name stay whole, also at the end of a sentence',
      'Failed to copy database: /opt/q/resources/default.sqlite. Check ~/.local/share/q.v2',
      ['Failed to copy database: /opt/q/resources/default.sqlite', ' Check ~/.local/share/q.v2'],
    ],
    ['a line break after a full stop ends a sentence too', 'Step 1 failed.\nStep 2 failed', ['Step 1 failed', '\nStep 2 failed']],
  ])('%s', (_, text, pieces) => {
    expect(splitErrors(text)).toEqual(pieces)
  })
})
