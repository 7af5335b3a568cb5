import { Fragment, h, type FunctionalComponent, type VNodeChild } from 'vue'
import type { TableEntry } from '@/utils/lawText'

// Functional, like the section renderer: large tables hold thousands of cells.

const lines = (paragraphs: string[]): VNodeChild[] => paragraphs.flatMap(p => [`${p} `, h('br')])

function cell(entry: TableEntry, head: boolean): VNodeChild[] {
  if (entry.parseAs === 'text')
    return head ? [entry.content.join('')] : lines(entry.content)
  const [before, list, after] = entry.content
  return [
    ...lines(before),
    h('ol', { class: 'list-decimal pl-6' }, list.formatted.map(item => h('li', item))),
    ...lines(after),
  ]
}

const LawTextTableCell: FunctionalComponent<{ entry: TableEntry, head?: boolean }> = props =>
  h(Fragment, cell(props.entry, props.head === true))
LawTextTableCell.props = ['entry', 'head']

export default LawTextTableCell
