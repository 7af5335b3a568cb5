import { stripTagsLoose } from './stripTags'

/** Cleans a subdivision's footnote text for display; only "&quot;" is decoded. */
export function parseFootnotes(text: string): string {
  return stripTagsLoose(text).replaceAll('&quot;', '"').trim()
}
