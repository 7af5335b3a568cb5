/**
 * The start-up error text cut at the end of each sentence, pieces untrimmed ("" gives [""]).
 * Only a full stop before white space or at the end ends a sentence, and none inside a quoted
 * path ("…/My Docs. 2/quendal.sqlite"): the dots of a path or a file name stay inside their
 * piece. A text whose quotes do not pair is cut at every such full stop.
 */
export const splitErrors = (text: string): string[] => {
  const pieces: string[] = []
  let start = 0
  let quoted = false
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (quoted && c === '\\') i++
    else if (c === '"') quoted = !quoted
    else if (!quoted && c === '.' && (i + 1 === text.length || /\s/.test(text[i + 1]))) {
      pieces.push(text.slice(start, i))
      start = i + 1
    }
  }
  if (quoted) return text.split(/\.(?=\s|$)/)
  pieces.push(text.slice(start))
  return pieces
}

/** The pieces a reader is shown: the blank ones (after a closing full stop) are left out. */
export const shownErrors = (pieces: string[]): string[] => pieces.filter((piece) => piece.trim() !== '')
