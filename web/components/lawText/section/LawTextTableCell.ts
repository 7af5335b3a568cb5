import { h, type FunctionalComponent, type VNodeChild } from 'vue'
import type { CellPart, TableEntry } from '@/utils/lawText'
import LawTextTable from './LawTextTable.vue'
import { render } from './LawTextSectionRec'
import { broken } from './lineBreaks'

// Functional, like the section renderer: large tables hold thousands of cells. The component is
// the cell itself, with its content straight inside: a fragment would leave empty text nodes in
// the cell, beside which WebKit's accessibility text attributes end the page's process.

const lines = (paragraphs: string[]): VNodeChild[] => paragraphs.flatMap(p => [...broken(`${p} `), h('br')])

function part(content: CellPart, head: boolean): VNodeChild[] {
  if (content.parseAs === 'table')
    return [h(LawTextTable, { table: content.content })]
  if (content.parseAs === 'text')
    return head ? content.content.flatMap(broken) : lines(content.content)
  // The list as outside tables: the law's enumerators are its terms, so it draws no numbers of its own.
  const [before, list, after] = content.content
  return [...lines(before), ...render(list.formatted), ...lines(after)]
}

function cell(entry: TableEntry, head: boolean): VNodeChild[] {
  const drawn = entry.parseAs === 'parts' ? entry.content.flatMap(p => part(p, head)) : part(entry, head)
  return drawn.filter(node => node !== '')
}

const LawTextTableCell: FunctionalComponent<{ entry: TableEntry, head?: boolean }> = (props) => {
  const head = props.head === true
  const { colspan, rowspan } = props.entry
  // Head cells head their columns, so that a screen reader names a cell by them.
  return h(head ? 'th' : 'td', {
    colspan, rowspan, scope: head ? 'col' : undefined, class: ['border border-gray-300 p-1 align-top', { 'text-left': head }],
  }, cell(props.entry, head))
}
LawTextTableCell.props = ['entry', 'head']

export default LawTextTableCell
