import type { SectionNodeItem, Table, TableEntry } from '../types'

function cellText(entry: TableEntry): string {
  if (entry.parseAs === 'text')
    return entry.content.join('')
  const [before, list, after] = entry.content
  return [...before, ...list.formatted, ...after].join('')
}

function tableText(table: Table): string {
  return [...table.header, ...table.body].flat().map(cellText).join('')
}

/** Every text that a display tree shows, in document order. */
export function treeText(item: SectionNodeItem): string {
  if (item.type === 'Table')
    return tableText(item.content as Table)
  const own = item.type === 'Sentence' ? item.metadata + (item.content as string) : typeof item.content === 'string' ? item.content : ''
  return own + item.children.map(treeText).join('')
}
