import type { SectionNodeItem, Table } from '../types'

/** A compact text form of a display tree, so expected trees fit in one table row. */
export function showTree(item: SectionNodeItem): string {
  const text = typeof item.content === 'string' ? item.content : ''
  switch (item.type) {
    case 'Sentence':
      return `S'${text}'${item.metadata === '' ? '' : `#${item.metadata}`}`
    case 'SentencePart':
      return `'${text}'`
    case 'ParagraphNumber':
      return `PN'${text}'`
    case 'Table':
      return `Table(${(item.content as Table).body.length})`
    default:
      return `${item.type}[${item.children.map(showTree).join(', ')}]`
  }
}
