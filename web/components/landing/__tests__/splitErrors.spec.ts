import { describe, expect, it } from 'vitest'
import { shownErrors, splitErrors } from '../data/splitErrors'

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
    [
      'a quoted path stays whole even where a full stop and a blank stand in it',
      'Failed to prepare database: "/home/a/My Docs. 2/q \\"x\\". y/quendal.sqlite": locked. Close it.',
      ['Failed to prepare database: "/home/a/My Docs. 2/q \\"x\\". y/quendal.sqlite": locked', ' Close it', ''],
    ],
    ['quotes that do not pair leave the plain cut', 'near "x: syntax error. Again', ['near "x: syntax error', ' Again']],
  ])('%s', (_, text, pieces) => {
    expect(splitErrors(text)).toEqual(pieces)
  })

  it('shows no blank item for a closing full stop', () => {
    expect(shownErrors(splitErrors('A failed. Do this.'))).toEqual(['A failed', ' Do this'])
    expect(shownErrors(splitErrors(''))).toEqual([])
  })
})
