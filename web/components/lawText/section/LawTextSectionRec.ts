import { Fragment, h, type FunctionalComponent, type VNodeChild } from 'vue'
import { SectionElementType as T, type SectionNodeItem, type Table } from '@/utils/lawText'
import LawTextTable from './LawTextTable.vue'
import { withBreaks } from './lineBreaks'

// A functional component: a long law has tens of thousands of nodes, and
// without an instance per node the text renders several times faster.

function isBlank(item: SectionNodeItem): boolean {
  return item.type === T.SentencePart && (item.content as string).trim() === ''
}

function children(item: SectionNodeItem): VNodeChild[] {
  // Lists may only hold their items: white space between terms is not drawn there.
  const list = item.type === T.DefinitionList || item.type === T.List
    ? item.children.filter(child => !isBlank(child))
    : item.children
  return list.map(renderNode)
}

function textOr(item: SectionNodeItem): string | VNodeChild[] {
  const text = item.content as string
  return text !== '' ? text : children(item)
}

/** A display node as drawn, its children with it; also the lists of table cells. */
export function renderNode(item: SectionNodeItem): VNodeChild {
  const text = typeof item.content === 'string' ? item.content : ''
  switch (item.type) {
    case T.Node: return h('div', children(item))
    case T.Other: return h(Fragment, children(item))
    case T.Paragraph: return h('div', { class: 'py-1' }, children(item))
    case T.ParagraphNumber: return text === '' ? null : h('span', { class: 'mr-1 inline-block font-semibold' }, withBreaks(`${text} `))
    case T.Sentence: return h(Fragment, [
      item.metadata === '' ? null : h('sup', { class: 'text-xs' }, item.metadata),
      h('span', withBreaks(`${text} `)),
    ])
    case T.SentencePart: return h('span', withBreaks(`${text} `))
    case T.List: return h('ol', { class: 'list-decimal pl-6' }, children(item))
    case T.ListItem: return h('li', textOr(item))
    // A term stands at the start of its description's first line.
    case T.DefinitionList: return h('dl', { class: 'grid grid-cols-[max-content_1fr] gap-x-2' }, children(item))
    case T.DefinitionTerm: return h('dt', { class: 'col-start-1 inline' }, textOr(item))
    case T.DefinitionDescription: return h('dd', { class: 'col-start-2' }, textOr(item))
    case T.Table: return h(LawTextTable, { table: item.content as Table })
    case T.LineBreak: return h('br')
    case T.Bold: return h('b', children(item))
    default: return h('div', `Das hier sollte nicht passieren. Bitte dem Entwickler melden! ${JSON.stringify(item)}`)
  }
}

const LawTextSectionRec: FunctionalComponent<{ item: SectionNodeItem }> = props => renderNode(props.item)
LawTextSectionRec.props = ['item']

export default LawTextSectionRec
