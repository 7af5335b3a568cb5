import type { SectionNodeItem } from '../types'

/** A display tree as text, without the table ids that differ from parse to parse. */
export const comparable = (tree: SectionNodeItem): string =>
  JSON.stringify(tree, (key, value: unknown) => (key === 'id' ? undefined : value))
