import { Fragment, h, type FunctionalComponent, type VNodeChild } from 'vue'
import type { CellPart, TableEntry } from '@/utils/lawText'
import LawTextTable from './LawTextTable.vue'
import { renderNode } from './LawTextSectionRec'
import { broken } from './lineBreaks'

// Functional, like the section renderer: large tables hold thousands of cells.

const lines = (paragraphs: string[]): VNodeChild[] => paragraphs.flatMap(p => [...broken(`${p} `), h('br')])

function part(content: CellPart, head: boolean): VNodeChild[] {
  if (content.parseAs === 'table')
    return [h(LawTextTable, { table: content.content })]
  if (content.parseAs === 'text')
    return head ? content.content.flatMap(broken) : lines(content.content)
  // The list as outside tables: the law's enumerators are its terms, so it draws no numbers of its own.
  const [before, list, after] = content.content
  return [...lines(before), renderNode(list.formatted), ...lines(after)]
}

function cell(entry: TableEntry, head: boolean): VNodeChild[] {
  if (entry.parseAs === 'parts')
    return entry.content.flatMap(p => part(p, head))
  return part(entry, head)
}

const LawTextTableCell: FunctionalComponent<{ entry: TableEntry, head?: boolean }> = props =>
  h(Fragment, cell(props.entry, props.head === true))
LawTextTableCell.props = ['entry', 'head']

export default LawTextTableCell
