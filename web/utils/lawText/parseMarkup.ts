import { decodeHTML } from 'entities'
import { DomUtils, Parser, parseDocument } from 'htmlparser2'
import { DomHandler, type AnyNode, type Document, type Element } from 'domhandler'
import { afterNextFrame } from '../afterNextFrame'
import { readTable } from './parseTable'
import { stripTagsStrict } from './stripTags'
import { SectionElementType as T } from './types'
import type { CellPart, SectionNodeItem, Table, TableEntry } from './types'

const containerTypes: Record<string, T> = {
  dl: T.DefinitionList,
  dt: T.DefinitionTerm,
  dd: T.DefinitionDescription,
  ol: T.List,
  li: T.ListItem,
  mp: T.Paragraph,
  la: T.Other,
}

// XML fragment: case kept, no HTML repair, XML and numeric references decoded.
const fragmentOptions = { xmlMode: true, decodeEntities: true }

/** Parses markup as an XML fragment: case kept, no HTML repair, XML and numeric references decoded. */
export function parseFragment(content: string): Document {
  return parseDocument(content, fragmentOptions)
}

/** The markup of an element as the parsed tree writes it back, without escaping. */
export function writeBack(node: AnyNode): string {
  return DomUtils.getOuterHTML(node, { xmlMode: true, decodeEntities: false })
}

function node(type: T, content: SectionNodeItem['content'] = '', metadata = '', children: SectionNodeItem[] = []): SectionNodeItem {
  return { type, content, metadata, children }
}

function isNumberIdx(child: AnyNode): boolean {
  return DomUtils.isTag(child) && child.name === 'idx'
    && Object.keys(child.attribs).length === 0
    && child.children.length === 1
    && DomUtils.isText(child.children[0]) && /^\d+$/.test(child.children[0].data)
}

const isLineBreak = (node: AnyNode) => DomUtils.isTag(node) && node.name.toLowerCase() === 'br'

/**
 * The text of the text nodes below an element, with "\n" where the markup breaks the line; source
 * line ends count as blanks, so that a "\n" stands only where a break is written.
 */
function textWithBreaks(element: Element, skip: (node: AnyNode) => boolean = () => false): string {
  const parts: string[] = []
  const walk = (child: AnyNode) => {
    if (DomUtils.isText(child))
      parts.push(lineEndsAsBlanks(child.data))
    else if (isLineBreak(child))
      parts.push('\n')
    else if (DomUtils.hasChildren(child) && !DomUtils.isComment(child) && !skip(child))
      child.children.forEach(walk)
  }
  element.children.forEach(walk)
  return parts.join('')
}

const lineEndsAsBlanks = (text: string) => text.replace(/[\r\n]/g, ' ')

function sentenceText(element: Element): string {
  // Blanks are trimmed, a written line break is not.
  return textWithBreaks(element, isNumberIdx).replace(/^[^\S\n]+|[^\S\n]+$/g, '')
}

function sentenceNumber(element: Element): string {
  const first = element.children[0]
  return first !== undefined && DomUtils.isTag(first) && first.name === 'idx' ? DomUtils.textContent(first) : ''
}

const listItems = new Set(['li', 'dt', 'dd'])

// Formula lines of appendices stand in list items: there their line breaks and bold are kept.
function inListItem(element: Element): boolean {
  for (let parent = element.parent; parent !== null && DomUtils.isTag(parent); parent = parent.parent) {
    if (listItems.has(parent.name.toLowerCase()))
      return true
  }
  return false
}

function parseTableElement(doc: Document, element: Element): SectionNodeItem {
  try {
    return node(T.Table, readTable(element))
  }
  catch (error) {
    // Never blank the subdivision: show the table's text without its structure.
    console.error('The table could not be read', error)
    return node(T.Other, '', '', element.children.map(child => parseTreeItem(doc, child)))
  }
}

function parseElement(doc: Document, element: Element): SectionNodeItem {
  const name = element.name.toLowerCase()
  const children = () => element.children.map(child => parseTreeItem(doc, child))
  switch (name) {
    case 'br':
      return node(inListItem(element) ? T.LineBreak : T.Other, '', '', children())
    case 'b':
      return node(inListItem(element) ? T.Bold : T.Other, '', '', children())
    case 's':
      return node(T.Sentence, sentenceText(element), sentenceNumber(element))
    case 'sp':
      return node(T.SentencePart, textWithBreaks(element))
    case 'pn':
      return node(T.ParagraphNumber, textWithBreaks(element))
    case 'table':
      return parseTableElement(doc, element)
    default:
      return node(containerTypes[name] ?? T.Other, '', '', children())
  }
}

/** The display node of one parsed node, with its children. */
export function parseTreeItem(doc: Document, item: AnyNode): SectionNodeItem {
  if (DomUtils.isText(item))
    return node(T.SentencePart, lineEndsAsBlanks(decodeHTML(stripTagsStrict(item.data))))
  if (DomUtils.isTag(item))
    return parseElement(doc, item)
  console.log('Something fishy is happening', item)
  const children = DomUtils.hasChildren(item) ? item.children : []
  return node(T.Other, '', '', children.map(child => parseTreeItem(doc, child)))
}

function displayTree(doc: Document): SectionNodeItem {
  const roots = doc.children.filter(child => DomUtils.isTag(child))
  return node(T.Node, '', '', roots.map(root => parseTreeItem(doc, root)))
}

/** The display tree of a subdivision's markup; text at the top level is not part of it. */
export function parseContent(content: string): SectionNodeItem {
  return displayTree(parseFragment(content))
}

/** Markup longer than this (about a screen of text) is read in pieces: its start shows at once, the whole follows. */
export const FIRST_SCREEN_CHARS = 6_000
/** The markup read in one frame after the first screen: a few milliseconds of tokenizing. */
export const PIECE_CHARS = 16_000


/** The tables of a tree in document order, those nested in cells and their lists included. */
function tablesOf(item: SectionNodeItem, found: Table[] = []): Table[] {
  const part = (content: CellPart | TableEntry) => {
    if (content.parseAs === 'table') table(content.content)
    else if (content.parseAs === 'list') tablesOf(content.content[1].formatted, found)
    else if (content.parseAs === 'parts') content.content.forEach(part)
  }
  const table = (t: Table) => {
    found.push(t)
    for (const entry of [...t.header, ...t.body].flat()) part(entry)
  }
  if (item.type === T.Table) table(item.content as Table)
  item.children.forEach(child => tablesOf(child, found))
  return found
}

// The tables of the start are the first tables of the whole: they keep their ids, so that the
// skip buttons drawn from the start keep theirs.
function keepTableIds(start: SectionNodeItem, whole: SectionNodeItem): void {
  const wholeTables = tablesOf(whole)
  tablesOf(start).forEach((table, i) => {
    if (wholeTables[i]) wholeTables[i].id = table.id
  })
}

export interface ContentInPieces {
  /** The tree of the markup's start, up to a closing tag, for the first screen. */
  first: SectionNodeItem
  /** The whole tree, the same as `parseContent` gives, read a piece per frame after the first screen. */
  whole: Promise<SectionNodeItem>
}

/**
 * Reads long markup so that its first screen does not wait for the whole: the start is tokenized
 * and shown at once, the rest one piece per frame by the same parser, so nothing is read twice.
 * Answers undefined for markup short enough to read at once.
 */
export function parseContentInPieces(content: string, nextFrame = afterNextFrame): ContentInPieces | undefined {
  // Cut just after a closing tag: never inside a tag, a reference or a word.
  const close = content.indexOf('</', FIRST_SCREEN_CHARS)
  const cut = close === -1 ? -1 : content.indexOf('>', close) + 1
  if (cut <= 0 || cut >= content.length)
    return undefined
  const handler = new DomHandler(undefined, fragmentOptions)
  const parser = new Parser(handler, fragmentOptions)
  parser.write(content.slice(0, cut))
  // The elements still open are read as they stand; the parser keeps adding to them.
  const first = displayTree(handler.root)
  const whole = (async () => {
    for (let at = cut; at < content.length; at += PIECE_CHARS) {
      await nextFrame()
      parser.write(content.slice(at, at + PIECE_CHARS))
    }
    await nextFrame()
    parser.end()
    const tree = displayTree(handler.root)
    keepTableIds(first, tree)
    return tree
  })()
  return { first, whole }
}
