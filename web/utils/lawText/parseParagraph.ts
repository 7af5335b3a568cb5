// A numbered paragraph starts at "(n)" whose next character after any blanks is neither a
// parenthesis nor the end: in "x (1) (2) y" only "(2)" starts one.
const paragraphStart = /\(\d+\)(?=\s*[^()\s])/g

/** Cuts cell text at numbered-paragraph markers, without losing any text. */
export function parseParagraph(text: string): string[] {
  const starts = [...text.matchAll(paragraphStart)].map(m => m.index)
  if (starts.length === 0)
    return [text.trim()]
  const result: string[] = []
  const lead = text.slice(0, starts[0]).trim()
  if (lead !== '')
    result.push(lead)
  starts.forEach((start, i) => {
    result.push(text.slice(start, starts[i + 1] ?? text.length).trim())
  })
  return result
}
