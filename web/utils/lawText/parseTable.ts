import { parseList } from './parseList'
import { parseParagraph } from './parseParagraph'
import { stripTagsLoose } from './stripTags'
import type { ListCellContent, Table, TableEntry, TableRow } from './types'
import { randomTableId } from './randomTableId'

// Everything here works on the table's markup as the parser writes it back:
// attribute values in double quotes, every element closed, empty ones self-closing.

const attributePatterns = new Map<string, RegExp>()

function attribute(attributes: string, name: string): string | undefined {
  let pattern = attributePatterns.get(name)
  if (!pattern) {
    pattern = new RegExp(`(?:^|\\s)${name}="([^"]*)"`)
    attributePatterns.set(name, pattern)
  }
  return pattern.exec(attributes)?.[1]
}

export function leadingNumber(value: string | undefined): number | undefined {
  const digits = value === undefined ? undefined : /^\d+/.exec(value)?.[0]
  return digits === undefined ? undefined : Number.parseInt(digits, 10)
}

function readCols(markup: string): number {
  const tgroup = /<tgroup(?=[\s/>])[^>]*>/i.exec(markup)?.[0]
  return tgroup === undefined ? 0 : (leadingNumber(attribute(tgroup, 'cols')) ?? 0)
}

function readColumnMap(markup: string): Map<string, number> {
  const columns = new Map<string, number>()
  let count = 0
  for (const [tag] of markup.matchAll(/<colspec(?=[\s/>])[^>]*>/g)) {
    const name = attribute(tag, 'colname')
    if (name !== undefined)
      columns.set(name, ++count)
  }
  return columns
}

function readSection(markup: string, name: string): string | undefined {
  const start = new RegExp(`<${name}(?=[\\s/>])[^>]*>`, 'i').exec(markup)
  if (start === null || start[0].endsWith('/>'))
    return undefined
  const from = start.index + start[0].length
  const end = markup.slice(from).search(new RegExp(`</${name}>`, 'i'))
  return end === -1 ? undefined : markup.slice(from, from + end)
}

const rowBoundary = /<\/(?:row|tr)>[^A-Za-z0-9_]*<(?:row|tr)(?=[\s/>])[^>]*>/i
const cellPattern = /<(entry|td)(?=[\s/>])([^>]*?)(?:\/>|>([\s\S]*?)<\/\1>)/g

/** A cell's start, column span and row span from its attributes, with the table's column map. */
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
    colspan: namest !== undefined && nameend !== undefined ? nameend - namest + 1 : 1,
    rowspan: (leadingNumber(read('rowspan')) ?? 1) + (leadingNumber(read('morerows')) ?? 0),
  }
}

function readCell(attributes: string, content: string, columns: Map<string, number>): TableEntry {
  const span = cellSpan((name) => attribute(attributes, name), columns)
  if (content.includes('<DL') || content.includes('<dl'))
    return { ...span, parseAs: 'list', content: readListCell(content) }
  return { ...span, parseAs: 'text', content: parseParagraph(content).map(stripTagsLoose) }
}

const listTag = /<dl(?=[\s/>])[^>]*>|<\/dl>/gi

/**
 * Cuts a list cell into the text before its first list, that list and the text after it.
 * The list runs to its own end tag, so a list nested in an item stays inside that item
 * and text after a nested list is not lost.
 */
function readListCell(content: string): ListCellContent {
  const wrapped = `<help>${content}</help>`
  let depth = 0
  let start = -1
  let end = wrapped.length
  for (const match of wrapped.matchAll(listTag)) {
    const opens = match[0][1] !== '/'
    if (start === -1) {
      if (!opens) continue
      start = match.index
    }
    if (opens && !match[0].endsWith('/>')) depth++
    else if (!opens) depth--
    if (depth === 0) {
      end = match.index
      break
    }
  }
  const paragraphs = (piece: string) => parseParagraph(piece).map(stripTagsLoose)
  const noList = { start: 0, end: 0, type: 'list', formatted: [] }
  if (start === -1)
    return [paragraphs(wrapped), noList, []]
  const before = paragraphs(wrapped.slice(0, start))
  if (end === start) {
    // A self-closing list: nothing to read, and only real text after it counts.
    const rest = wrapped.slice(wrapped.indexOf('>', start) + 1)
    return [before, noList, stripTagsLoose(rest).trim() === '' ? [] : paragraphs(rest)]
  }
  return [before, parseList(wrapped.slice(start, end)), end === wrapped.length ? [] : paragraphs(wrapped.slice(end))]
}

function readRows(section: string | undefined, columns: Map<string, number>): TableRow[] {
  if (section === undefined)
    return []
  return section.split(rowBoundary).map(row =>
    [...row.matchAll(cellPattern)].map(([, , attributes, content]) =>
      readCell(attributes, (content ?? '').trim(), columns)))
}

/** Reads a CALS or HTML table from its written-back markup into the table model. */
export function parseTable2(markup: string): Table {
  const columns = readColumnMap(markup)
  return {
    id: randomTableId(),
    cols: readCols(markup),
    header: readRows(readSection(markup, 'thead'), columns),
    footer: [],
    body: readRows(readSection(markup, 'tbody'), columns),
  }
}
