import { h, type FunctionalComponent, type VNode } from 'vue'
import { SectionElementType as T, type SectionNodeItem, type Table } from '@/utils/lawText'
import LawTextTable from './LawTextTable.vue'
import { withBreaks } from './lineBreaks'

// A functional component: a long law has tens of thousands of nodes, and
// without an instance per node the text renders several times faster.

function isBlank(item: SectionNodeItem): boolean {
  return item.type === T.SentencePart && (item.content as string).trim() === ''
}

// The text holds no fragments and no placeholders: a fragment leaves an empty text node on each
// side of what it holds, and a missing child a comment. WebKit ends the page's process when a
// screen reader asks for the text attributes of some text beside such nodes (a definition after
// its term, a line of a list of days), so every node draws its elements straight into its parent.
function children(item: SectionNodeItem): VNode[] {
  // Lists may only hold their items: white space between terms is not drawn there.
  const list = item.type === T.DefinitionList || item.type === T.List
    ? item.children.filter(child => !isBlank(child))
    : item.children
  return list.flatMap(render)
}

function textOr(item: SectionNodeItem): string | VNode[] {
  const text = item.content as string
  return text !== '' ? text : children(item)
}

/** A display node as drawn, its children with it, with no fragment around them; also the lists of table cells. */
export function render(item: SectionNodeItem): VNode[] {
  const text = typeof item.content === 'string' ? item.content : ''
  switch (item.type) {
    case T.Node: return [h('div', children(item))]
    case T.Other: return children(item)
    case T.Paragraph: return [h('div', { class: 'py-1' }, children(item))]
    case T.ParagraphNumber: return text === '' ? [] : [h('span', { class: 'mr-1 inline-block font-semibold' }, withBreaks(`${text} `))]
    case T.Sentence: return [
      ...(item.metadata === '' ? [] : [h('sup', { class: 'text-xs' }, item.metadata)]),
      h('span', withBreaks(`${text} `)),
    ]
    case T.SentencePart: return [h('span', withBreaks(`${text} `))]
    case T.List: return [h('ol', { class: 'list-decimal pl-6' }, children(item))]
    case T.ListItem: return [h('li', textOr(item))]
    // A term stands at the start of its description's first line.
    case T.DefinitionList: return [h('dl', { class: 'grid grid-cols-[max-content_1fr] gap-x-2' }, children(item))]
    case T.DefinitionTerm: return [h('dt', { class: 'col-start-1 inline' }, textOr(item))]
    case T.DefinitionDescription: return [h('dd', { class: 'col-start-2' }, textOr(item))]
    case T.Table: return [h(LawTextTable, { table: item.content as Table })]
    case T.LineBreak: return [h('br')]
    case T.Bold: return [h('b', children(item))]
    default: return [h('div', `Das hier sollte nicht passieren. Bitte dem Entwickler melden! ${JSON.stringify(item)}`)]
  }
}

// One element as the root, so that no fragment stands around the text either.
const root = (item: SectionNodeItem): VNode => {
  const drawn = render(item)
  return drawn.length === 1 ? drawn[0] : h('div', drawn)
}

const LawTextSectionRec: FunctionalComponent<{ item: SectionNodeItem }> = props => root(props.item)
LawTextSectionRec.props = ['item']

export default LawTextSectionRec
