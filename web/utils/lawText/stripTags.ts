const strictPattern = /<\/?[^>]*\/?>/g
const loosePattern = /<\/?[^>]*\/?>*/g

/** Removes every run from "<" through the next ">"; a "<" without a later ">" stays. */
export function stripTagsStrict(text: string): string {
  return text.replace(strictPattern, '')
}

/** Removes tags with the ">" that directly follow, and a trailing "<" to the end of the text. */
export function stripTagsLoose(text: string): string {
  return text.replace(loosePattern, '')
}

/** Replaces each tag by one space, so that words around a line break stay apart. */
export function replaceTagsBySpace(text: string): string {
  return text.replace(strictPattern, ' ')
}
