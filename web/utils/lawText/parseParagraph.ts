// A numbered paragraph starts at "(n)" that is followed by more than parentheses.
const paragraphStart = /\(\d+\)(?=\s*[^()])/g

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
