import { DomUtils } from 'htmlparser2'
import type { AnyNode, Element } from 'domhandler'
import { parseList, parseParagraph, stripTagsLoose } from './lawText'
import type { DisplaySection, ListCellContent, Table, TableEntry, TableRow } from './lawText'
import { randomTableId } from './lawText/randomTableId'
import { cellSpan, leadingNumber } from './lawText/parseTable'

// The test area's table reader: the same cell rules as the reader's parseTable2,
// but over a parsed element tree instead of the written-back markup.

const named = (name: string) => (node: Element) => node.name.toLowerCase() === name

const innerMarkup = (node: Element) => DomUtils.getInnerHTML(node, { decodeEntities: false }).trim()


/** Every colspec takes a position, named or not; the named ones are looked up by name. */
function columnMap(selection: AnyNode[]): Map<string, number> {
  const columns = new Map<string, number>()
  DomUtils.findAll(named('colspec'), selection).forEach((colspec, index) => {
    const name = colspec.attribs.colname
    if (name !== undefined) columns.set(name, index + 1)
  })
  return columns
}

function listCell(content: string): ListCellContent {
  const pieces = `<help>${content}</help>`.split(/(?=<dl(?=[\s/>])[^>]*>)|(?=<\/dl>)/i)
  const paragraphs = (piece: string | undefined) => (piece === undefined ? [] : parseParagraph(piece).map(stripTagsLoose))
  const list = pieces[1] === undefined ? { start: 0, end: 0, type: 'list', formatted: [] } : parseList(pieces[1])
  return [paragraphs(pieces[0]), list, paragraphs(pieces[2])]
}

function cell(entry: Element, columns: Map<string, number>): TableEntry {
  const span = cellSpan((name) => entry.attribs[name], columns)
  const content = innerMarkup(entry)
  console.log(content)
  if (content.includes('<DL') || content.includes('<dl')) return { ...span, parseAs: 'list', content: listCell(content) }
  return { ...span, parseAs: 'text', content: parseParagraph(content).map(stripTagsLoose) }
}

function rows(selection: AnyNode[], section: string, columns: Map<string, number>): TableRow[] {
  return DomUtils.findAll(named(section), selection).flatMap((part) =>
    DomUtils.findAll(named('row'), part.children).map((row) =>
      DomUtils.findAll(named('entry'), row.children).map((entry) => cell(entry, columns))))
}

/** Reads the CALS tables of a selection of parsed elements into one table section. */
export function parseTable3(selection: AnyNode[]): DisplaySection<Table> {
  console.log(selection.map((node) => DomUtils.getOuterHTML(node, { decodeEntities: false })).join(''))
  console.log(selection)
  const tgroup = DomUtils.findOne(named('tgroup'), selection)
  console.log(tgroup)
  const cols = leadingNumber(tgroup?.attribs.cols) ?? 0
  console.log(cols)
  const columns = columnMap(selection)
  console.log(columns)
  return {
    start: -1,
    end: -1,
    type: 'table',
    formatted: {
      id: randomTableId(),
      cols,
      header: rows(selection, 'thead', columns),
      footer: [],
      body: rows(selection, 'tbody', columns),
      rest: [],
    },
  }
}
