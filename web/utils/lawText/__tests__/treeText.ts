import type { CellPart, SectionNodeItem, Table, TableEntry } from '../types'

function partText(part: CellPart): string {
  if (part.parseAs === 'table')
    return tableText(part.content)
  if (part.parseAs === 'text')
    return part.content.join('')
  const [before, list, after] = part.content
  return [...before, treeText(list.formatted), ...after].join('')
}

function cellText(entry: TableEntry): string {
  return entry.parseAs === 'parts' ? entry.content.map(partText).join('') : partText(entry)
}

function tableText(table: Table): string {
  return table.title + [...table.header, ...table.body].flat().map(cellText).join('') + table.rest.join('')
}

/** Every text that a display tree shows, in document order. */
export function treeText(item: SectionNodeItem): string {
  if (item.type === 'Table')
    return tableText(item.content as Table)
  const own = item.type === 'Sentence' ? item.metadata + (item.content as string) : typeof item.content === 'string' ? item.content : ''
  return own + item.children.map(treeText).join('')
}
