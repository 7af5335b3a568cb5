import { h, type FunctionalComponent, type VNodeChild } from 'vue'
import type { CellPart, TableEntry } from '@/utils/lawText'
import LawTextTable from './LawTextTable.vue'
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
  const [before, list, after] = content.content
  return [
    ...lines(before),
    h('ol', { class: 'list-decimal pl-6' }, list.formatted.map(item => h('li', broken(item)))),
    ...lines(after),
  ]
}

function cell(entry: TableEntry, head: boolean): VNodeChild[] {
  const drawn = entry.parseAs === 'table' ? entry.content.flatMap(p => part(p, head)) : part(entry, head)
  return drawn.filter(node => node !== '')
}

const LawTextTableCell: FunctionalComponent<{ entry: TableEntry, head?: boolean }> = (props) => {
  const head = props.head === true
  const { colspan, rowspan } = props.entry
  return h(head ? 'th' : 'td', { colspan, rowspan, class: ['border border-gray-300 p-1 align-top', { 'text-left': head }] }, cell(props.entry, head))
}
LawTextTableCell.props = ['entry', 'head']

export default LawTextTableCell
