import { DomUtils, parseDocument } from 'htmlparser2'
import type { AnyNode, Document, Element } from 'domhandler'
import { parseParagraph } from './parseParagraph'
import { parseTreeItem } from './parseMarkup'
import { stripTagsLoose } from './stripTags'
import type { CellPart, DisplaySection, SectionNodeItem, Table, TableEntry, TableRow } from './types'
import { randomTableId } from './randomTableId'

// A table is read from its element by nesting depth: rows, cells and column names belong to the
// table they stand in, so a table inside a cell keeps its own rows and never ends the outer one.
// Cell text is written back with "<", ">" and "&" escaped, so that the tag rules below meet
// only real tags, and decoded again once the tags are gone. The lists of a cell are read by the
// node rule of the text outside tables, and drawn as those are.

const named = (...names: string[]) => (element: Element) => names.includes(element.name.toLowerCase())
const isTable = named('table')
// Cells and column specifications are read in lower case only; sections and rows in either case.
const isCell = (element: Element) => element.name === 'entry' || element.name === 'td'
const isRow = named('row', 'tr')
const isLineBreak = named('br')
const isList = named('dl')

/** The elements below `root` that `match`, in document order, looking neither into a match nor into a cell or a nested table. */
function own(root: Element, match: (element: Element) => boolean): Element[] {
  const found: Element[] = []
  const walk = (parent: Element) => {
    for (const child of parent.children) {
      if (!DomUtils.isTag(child)) continue
      if (match(child)) found.push(child)
      else if (!isCell(child) && !isTable(child)) walk(child)
    }
  }
  walk(root)
  return found
}

export function leadingNumber(value: string | undefined): number | undefined {
  const digits = value === undefined ? undefined : /^\d+/.exec(value)?.[0]
  return digits === undefined ? undefined : Number.parseInt(digits, 10)
}

/**
 * A cell's start, column span and row span from its attributes, with the table's column map.
 * Spans below one (an end column before the start, a zero row span) count as one: the browser
 * would read a zero row span as "to the end of the table".
 */
export function cellSpan(
  read: (name: string) => string | undefined,
  columns: Map<string, number>,
): Pick<TableEntry, 'start' | 'colspan' | 'rowspan'> {
  const column = (name: string) => {
    const value = read(name)
    return value === undefined ? undefined : columns.get(value)
  }
  const namest = column('namest')
  const nameend = column('nameend')
  const first = namest ?? column('colname')
  return {
    start: first === undefined ? -1 : first - 1,
    colspan: namest !== undefined && nameend !== undefined ? Math.max(1, nameend - namest + 1) : 1,
    rowspan: Math.max(1, (leadingNumber(read('rowspan')) ?? 1) + (leadingNumber(read('morerows')) ?? 0)),
  }
}

function readColumnMap(table: Element): Map<string, number> {
  const columns = new Map<string, number>()
  let count = 0
  for (const colspec of own(table, element => element.name === 'colspec')) {
    const name = colspec.attribs.colname
    if (name !== undefined)
      columns.set(name, ++count)
  }
  return columns
}

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
const escapeValue = (text: string) => escapeText(text).replace(/"/g, '&quot;')
const unescape = (text: string) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&')

function startTag(element: Element, close: boolean): string {
  const attributes = Object.entries(element.attribs).map(([name, value]) => ` ${name}="${escapeValue(value)}"`).join('')
  return `<${element.name}${attributes}${close ? '/' : ''}>`
}

/**
 * A cell's content as markup, cut around the tables nested in it and its lists (those nested in a
 * list stay in it). Source line ends count as blanks, so that a line break ("\n") stands only where
 * the markup has one.
 */
function cellChunks(cell: Element): (string | Element)[] {
  const chunks: (string | Element)[] = []
  let markup = ''
  const walk = (node: AnyNode) => {
    if (DomUtils.isText(node)) {
      markup += escapeText(node.data.replace(/[\r\n]/g, ' '))
    }
    else if (DomUtils.isTag(node)) {
      if (isTable(node) || isList(node)) {
        chunks.push(markup, node)
        markup = ''
      }
      else if (isLineBreak(node)) {
        markup += '\n'
      }
      else if (node.children.length === 0) {
        markup += startTag(node, true)
      }
      else {
        markup += startTag(node, false)
        node.children.forEach(walk)
        markup += `</${node.name}>`
      }
    }
    else if (DomUtils.isCDATA(node)) {
      node.children.forEach(walk)
    }
  }
  cell.children.forEach(walk)
  chunks.push(markup)
  return chunks
}

const paragraphs = (markup: string) => parseParagraph(markup).map(p => unescape(stripTagsLoose(p)))
const hasText = (markup: string) => unescape(stripTagsLoose(markup)).trim() !== ''
/** The paragraphs beside a list; none where there is no text. */
const besideList = (markup: string) => (hasText(markup) ? paragraphs(markup) : [])

function documentOf(node: AnyNode): Document {
  let root = node
  while (root.parent) root = root.parent
  return root as Document
}

const readList = (list: Element): DisplaySection<SectionNodeItem> =>
  ({ start: 0, end: 0, type: 'list', formatted: parseTreeItem(documentOf(list), list) })

/** One cell, its spans found with the table's column map. */
export function readCell(cell: Element, columns: Map<string, number>): TableEntry {
  const span = cellSpan(name => cell.attribs[name], columns)
  const chunks = cellChunks(cell)
  if (chunks.length === 1)
    return { ...span, parseAs: 'text', content: paragraphs(chunks[0] as string) }
  const [before, only, after] = chunks
  if (chunks.length === 3 && isList(only as Element))
    return { ...span, parseAs: 'list', content: [besideList(before as string), readList(only as Element), besideList(after as string)] }
  // Text between the lists and tables shows in its place; markup that holds no text adds nothing.
  const parts: CellPart[] = chunks.flatMap((chunk): CellPart[] => {
    if (typeof chunk === 'string')
      return hasText(chunk) ? [{ parseAs: 'text', content: paragraphs(chunk) }] : []
    if (isList(chunk))
      return [{ parseAs: 'list', content: [[], readList(chunk), []] }]
    return [{ parseAs: 'table', content: readTable(chunk) }]
  })
  return { ...span, parseAs: 'parts', content: parts }
}

function readSection(table: Element, name: string, columns: Map<string, number>, read: Set<Element>): TableRow[] {
  const section = own(table, named(name))[0]
  if (section === undefined || section.children.length === 0)
    return []
  const rows = own(section, isRow)
  // Cells standing in the section without a row form its one row.
  const cellsOfRows = rows.length === 0 ? [own(section, isCell)] : rows.map(row => own(row, isCell))
  return cellsOfRows.map(cells => cells.map((cell) => {
    read.add(cell)
    return readCell(cell, columns)
  }))
}

/**
 * The text of the table that no read cell holds (bad markup: a missing end tag, rows outside the
 * sections, header cells of HTML rows), as paragraphs to draw under the table.
 */
function textOutsideCells(table: Element, read: Set<Element>): string[] {
  let text = ''
  const walk = (node: AnyNode) => {
    if (DomUtils.isText(node)) text += node.data
    else if (DomUtils.isComment(node) || (DomUtils.isTag(node) && read.has(node))) text += ' '
    else if (DomUtils.hasChildren(node)) {
      node.children.forEach(walk)
      text += ' '
    }
  }
  table.children.forEach(walk)
  const flat = text.replace(/\s+/g, ' ').trim()
  return flat === '' ? [] : parseParagraph(flat)
}

/** A table's own title: a `Title` element as its first child, as fee schedules head their parts. */
function ownTitle(table: Element): Element | undefined {
  const first = table.children.find(child => DomUtils.isTag(child) || (DomUtils.isText(child) && child.data.trim() !== ''))
  return first !== undefined && DomUtils.isTag(first) && first.name.toLowerCase() === 'title' ? first : undefined
}

/** A title's text: its lines, each with its blanks as one. */
function titleText(title: Element): string {
  let text = ''
  const walk = (node: AnyNode) => {
    if (DomUtils.isText(node)) text += node.data
    else if (DomUtils.isTag(node) && isLineBreak(node)) text += '\n'
    else if (DomUtils.hasChildren(node) && !DomUtils.isComment(node)) node.children.forEach(walk)
  }
  title.children.forEach(walk)
  return text.split('\n').map(line => line.replace(/\s+/g, ' ').trim()).filter(line => line !== '').join('\n')
}

/** Reads a CALS or HTML table element into the table model. */
export function readTable(table: Element): Table {
  const columns = readColumnMap(table)
  const tgroup = own(table, named('tgroup'))[0]
  const read = new Set<Element>()
  const title = ownTitle(table)
  if (title) read.add(title)
  const header = readSection(table, 'thead', columns, read)
  const body = readSection(table, 'tbody', columns, read)
  return {
    id: randomTableId(),
    cols: leadingNumber(tgroup?.attribs.cols) ?? 0,
    header,
    footer: [],
    body,
    title: title ? titleText(title) : '',
    rest: textOutsideCells(table, read),
  }
}

/** Reads the first table of a piece of markup. */
export function parseTable2(markup: string): Table {
  const doc = parseDocument(markup, { xmlMode: true, decodeEntities: true })
  const table = DomUtils.findOne(isTable, doc.children)
  return table ? readTable(table) : { id: randomTableId(), cols: 0, header: [], footer: [], body: [], title: '', rest: [] }
}
