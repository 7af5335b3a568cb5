import { DomUtils } from 'htmlparser2'
import type { AnyNode, Element } from 'domhandler'
import type { DisplaySection, Table, TableEntry, TableRow } from './lawText'
import { randomTableId } from './lawText/randomTableId'
import { leadingNumber, readCell } from './lawText/parseTable'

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

function cell(entry: Element, columns: Map<string, number>): TableEntry {
  console.log(innerMarkup(entry))
  return readCell(entry, columns)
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
      title: '',
      rest: [],
    },
  }
}
