import { replaceTagsBySpace } from './stripTags'
import type { DisplaySection } from './types'

const listTags = /<\/?(?:dl|la)(?=[\s/>])[^>]*>/gi
const itemEnd = /<\/dd>[^A-Za-z0-9_]*<dt>|<\/li>/gi

/** Reads the list piece of a list cell into one text per item (a term with its description). */
export function parseList(markup: string): DisplaySection {
  const items = markup
    .replace(listTags, '')
    .split(itemEnd)
    .map(replaceTagsBySpace)
    .filter(piece => piece.trim() !== '')
  return { start: 0, end: markup.length, type: 'list', formatted: items }
}
