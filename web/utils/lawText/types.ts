/** Display node kinds of a parsed subdivision; the renderer compares these texts. */
export enum SectionElementType {
  DefinitionList = 'DefinitionList',
  DefinitionTerm = 'DefinitionTerm',
  DefinitionDescription = 'DefinitionDescription',
  List = 'List',
  ListItem = 'ListItem',
  Sentence = 'Sentence',
  SentencePart = 'SentencePart',
  Table = 'Table',
  Paragraph = 'Paragraph',
  ParagraphNumber = 'ParagraphNumber',
  Other = 'Other',
  Node = 'Node',
  /** A line break inside a list item. */
  LineBreak = 'LineBreak',
  /** Bold text inside a list item. */
  Bold = 'Bold',
}

/** One display node of a subdivision's markup. */
export interface SectionNodeItem {
  type: SectionElementType
  /** Text for sentences, sentence parts and paragraph numbers, the table for `Table`, else "". */
  content: string | Table
  /** The sentence number of a `Sentence`, else "". */
  metadata: string
  children: SectionNodeItem[]
}

/** A section of a cell or of the table reader's result. */
export interface DisplaySection<T = string[]> {
  start: number
  end: number
  type: string
  formatted: T
}

/**
 * The text before a cell's list, the list and the text after it. The list is the display node of
 * its markup, read as lists outside tables are: its terms are the law's own enumerators, and a
 * list nested in an item stays in that item.
 */
export type ListCellContent = [before: string[], list: DisplaySection<SectionNodeItem>, after: string[]]

/** Cell text, "\n" where the markup breaks the line. */
export type CellContent =
  | { parseAs: 'text', content: string[] }
  | { parseAs: 'list', content: ListCellContent }

/** One piece of a cell of several lists or tables: its text, lists and tables in document order. */
export type CellPart = CellContent | { parseAs: 'table', content: Table }

export type TableEntry = { start: number, colspan: number, rowspan: number } & (
  | CellContent
  | { parseAs: 'parts', content: CellPart[] }
)

export type TableRow = TableEntry[]

export interface Table {
  /** Random per parse; the skip buttons of a table find each other through it. */
  id: number
  cols: number
  header: TableRow[]
  footer: TableRow[]
  body: TableRow[]
  /** The table's own title, its caption; "\n" where it breaks the line, "" without one. */
  title: string
  /** Text of the table that no read cell holds (bad markup), drawn under it so that none is lost. */
  rest: string[]
}
