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

export type ListCellContent = [before: string[], list: DisplaySection, after: string[]]

export type TableEntry =
  | { start: number, colspan: number, rowspan: number, parseAs: 'text', content: string[] }
  | { start: number, colspan: number, rowspan: number, parseAs: 'list', content: ListCellContent }

export type TableRow = TableEntry[]

export interface Table {
  /** Random per parse; the skip buttons of a table find each other through it. */
  id: number
  cols: number
  header: TableRow[]
  footer: TableRow[]
  body: TableRow[]
}
