import { describe, expect, it } from 'vitest'
import { parseContent } from '../parseMarkup'
import { parseList } from '../parseList'
import { parseParagraph } from '../parseParagraph'
import { parseFootnotes } from '../parseFootnotes'
import type { CellPart, ListCellContent, SectionNodeItem, Table, TableEntry } from '../types'
import { treeText } from './treeText'
import { letters, noSpace, shapes, sourceText } from './shapes'

/** Parses the markup like the reader does, so the table reader sees the written-back form. */
function table(markup: string): Table {
  const found = parseContent(`<mp>${markup}</mp>`).children[0].children.find(c => c.type === 'Table')
  return found!.content as Table
}

const cals = (body: string, head = '') =>
  `<table><tgroup cols="3"><colspec colname="c1"/><colspec colname="c2"/><colspec colname="c3"/>${head}<tbody>${body}</tbody></tgroup></table>`

const parts = (entry: TableEntry): CellPart[] => (entry.parseAs === 'parts' ? entry.content : [])

/** A cell's list as one entry per item: its enumerator, then its texts and nested lists in order. */
function outline(list: SectionNodeItem): unknown[] {
  const items: unknown[][] = []
  const text = (node: SectionNodeItem): string => (node.type === 'LineBreak' ? '\n' : treeText(node))
  const pieces = (node: SectionNodeItem, into: unknown[]) => {
    let run = ''
    const flush = () => {
      const clean = run.replace(/[^\S\n]+/g, ' ').replace(/ ?\n ?/g, '\n').trim()
      if (clean !== '') into.push(clean)
      run = ''
    }
    const walk = (child: SectionNodeItem) => {
      if (child.type === 'DefinitionList') {
        flush()
        into.push(outline(child))
      }
      else if (child.children.length > 0) child.children.forEach(walk)
      else run += text(child)
    }
    node.children.forEach(walk)
    flush()
  }
  for (const child of list.children) {
    if (child.type === 'DefinitionTerm') items.push([treeText(child).trim()])
    else if (child.type === 'DefinitionDescription') {
      if (items.length === 0) items.push([])
      pieces(child, items[items.length - 1])
    }
  }
  return items
}

const span = ({ start, colspan, rowspan }: { start: number, colspan: number, rowspan: number }) => [start, colspan, rowspan]

describe('parseTable2', () => {
  it.each([
    ['namest to nameend', '<entry namest="c1" nameend="c3">x</entry>', [0, 3, 1]],
    ['colname with morerows', '<entry colname="c2" morerows="1">x</entry>', [1, 1, 2]],
    ['morerows 2 spans three rows', '<entry colname="c3" morerows="2">x</entry>', [2, 1, 3]],
    ['names neither column', '<entry>x</entry>', [-1, 1, 1]],
    ['unknown column name counts as not given', '<entry namest="c9" nameend="c3" colname="c2">x</entry>', [1, 1, 1]],
    ['namest without nameend', '<entry namest="c2">x</entry>', [1, 1, 1]],
    ['value without leading digit', '<entry morerows="x1" rowspan="2a">x</entry>', [-1, 1, 2]],
  ])('spans: %s', (_, cell, expected) => {
    const t = table(cals(`<row>${cell}</row>`))
    expect(t.cols).toBe(3)
    expect(span(t.body[0][0])).toEqual(expected)
  })

  it('numbers named colspecs only, later duplicates replace', () => {
    const t = table('<table><tgroup cols="2"><colspec/><colspec colname="a"/><colspec colname="b"/><colspec colname="a"/>'
      + '<tbody><row><entry colname="a">x</entry><entry colname="b">y</entry></row></tbody></tgroup></table>')
    expect(t.body[0].map(e => e.start)).toEqual([2, 1])
  })

  it('keeps cells in document order and cuts rows', () => {
    const t = table(cals('<row><entry colname="c3">drei</entry></row>\n<row><entry>a</entry><entry/><entry>b</entry></row>',
      '<thead><row><entry>Kopf</entry></row></thead>'))
    expect(t.header.map(r => r.map(e => e.content))).toEqual([[['Kopf']]])
    expect(t.body.map(r => r.map(e => e.content))).toEqual([[['drei']], [['a'], [''], ['b']]])
    expect(t.body[0][0].start).toBe(2)
    expect(t.footer).toEqual([])
  })

  it.each([
    ['white-space thead gives one empty header row', cals('<row><entry>x</entry></row>', '<thead> </thead>'), 1, 1],
    ['empty thead gives no header rows', cals('<row><entry>x</entry></row>', '<thead></thead>'), 0, 1],
    ['rows directly in tgroup give no rows', '<table><tgroup cols="1"><row><entry>x</entry></row></tgroup></table>', 0, 0],
    ['HTML table without tbody gives no rows', '<table><tr><td>x</td></tr></table>', 0, 0],
    ['only the first tbody is read', '<table><tgroup><tbody><row><entry>1</entry></row></tbody></tgroup><tgroup><tbody><row><entry>2</entry></row></tbody></tgroup></table>', 0, 1],
  ])('%s', (_, markup, headerRows, bodyRows) => {
    const t = table(markup)
    expect(t.header).toHaveLength(headerRows)
    expect(t.body).toHaveLength(bodyRows)
  })

  it('decodes character references in cells and attribute values once', () => {
    const t = table('<table><tgroup cols="&#50;"><colspec colname="c&#49;"/><colspec colname="c2"/><tbody>'
      + '<row><entry namest="c1" nameend="c&#50;">&#167; 1 &amp; 2 &quot;x&quot; &amp;lt;</entry></row></tbody></tgroup></table>')
    expect(t.cols).toBe(2)
    expect(t.body[0][0]).toMatchObject({ start: 0, colspan: 2, content: ['§ 1 & 2 "x" &lt;'] })
  })

  it('reads HTML rows and cells, with rowspan but not colspan', () => {
    const t = table('<table><tbody><tr><td rowspan="2" colspan="3">a</td><th>h</th><td>b</td></tr><tr><td>c</td></tr></tbody></table>')
    expect(t.cols).toBe(0)
    expect(t.body.map(r => r.map(span))).toEqual([[[-1, 1, 2], [-1, 1, 1]], [[-1, 1, 1]]])
  })

  // The tag before the first number is kept as a paragraph of its own and stripped to "";
  // a "<" of the text is no tag and stays.
  it('splits text cells into paragraphs and strips tags loosely', () => {
    const t = table(cals('<row><entry><P>(1) Die Gebühr (§ 5) beträgt 10 Euro.</P><P>(2) Sie ist <B>fällig</B>.</P></entry><entry>a &lt; b</entry></row>'))
    expect(t.body[0].map(e => e.content)).toEqual([
      ['', '(1) Die Gebühr (§ 5) beträgt 10 Euro.', '(2) Sie ist fällig.'],
      ['a < b'],
    ])
  })

  it.each([
    ['upper case', 'Vorspann<DL><DT>1.</DT><DD>x</DD><DT>2.</DT><DD>y</DD></DL>Nachsatz'],
    ['lower case', 'Vorspann<dl><dt>1.</dt><dd>x</dd><dt>2.</dt><dd>y</dd></dl>Nachsatz'],
  ])('reads a list cell in %s, its terms the law\'s enumerators', (_, cell) => {
    const [entry] = table(cals(`<row><entry>${cell}</entry></row>`)).body[0]
    expect(entry.parseAs).toBe('list')
    const [before, list, after] = entry.content as ListCellContent
    expect(before).toEqual(['Vorspann'])
    expect(list.type).toBe('list')
    expect(outline(list.formatted)).toEqual([['1.', 'x'], ['2.', 'y']])
    expect(after).toEqual(['Nachsatz'])
  })

  it.each([
    ['only a list: no paragraphs beside it', '<DL Type="arabic"><DT>1.</DT><DD><LA>x</LA></DD></DL>', [], [['1.', 'x']], []],
    ['a self-closing list', 'Text<DL/>', ['Text'], [], []],
    ['a nested list, in its item', 'Vor<DL><DT>1.</DT><DD>a<DL><DT>x)</DT><DD>b</DD></DL>c</DD><DT>2.</DT><DD>d</DD></DL>Nach',
      ['Vor'], [['1.', 'a', [['x)', 'b']], 'c'], ['2.', 'd']], ['Nach']],
    ['lists nested three deep', '<DL><DT>1.</DT><DD>a<DL><DT>b)</DT><DD>c<DL><DT>aa)</DT><DD>d</DD></DL></DD></DL></DD></DL>',
      [], [['1.', 'a', [['b)', 'c', [['aa)', 'd']]]]]], []],
    ['a term without description', '<DL><DT>1.</DT><DT>2.</DT><DD>zwei</DD><DD>ohne Begriff</DD></DL>', [], [['1.'], ['2.', 'zwei', 'ohne Begriff']], []],
    ['a line break and bold in an item', '<DL><DT>1.</DT><DD><LA><B>Erläuterung</B><BR/>Text</LA></DD></DL>', [], [['1.', 'Erläuterung\nText']], []],
  ])('reads a list cell with %s', (_, cell, before, items, after) => {
    const [entry] = table(cals(`<row><entry>${cell}</entry></row>`)).body[0]
    const [shownBefore, list, shownAfter] = entry.content as ListCellContent
    expect([shownBefore, outline(list.formatted), shownAfter]).toEqual([before, items, after])
  })

  it('reads a cell of two lists as its pieces in document order', () => {
    const [entry] = table(cals('<row><entry>Vor<DL><DT>1.</DT><DD>a</DD></DL>Mitte<DL><DT>2.</DT><DD>b</DD></DL></entry></row>')).body[0]
    expect(entry.parseAs).toBe('parts')
    expect(parts(entry).map(p => (p.parseAs === 'list' ? outline(p.content[1].formatted) : p.content))).toEqual([
      ['Vor'], [['1.', 'a']], ['Mitte'], [['2.', 'b']],
    ])
  })

  it.each([
    ['its own title above its rows', '<Title>Teil 1<BR/>Allgemeine   Gebühren</Title>', 'Teil 1\nAllgemeine Gebühren', []],
    ['an empty title', '<Title/>', '', []],
    ['a title of blanks and a break', '<Title> <BR/> </Title>', '', []],
    ['a title that is not its first child, kept under it', '<tgroup cols="1"/><Title>Spät</Title>', '', ['Spät']],
  ])('reads a table with %s', (_, lead, title, rest) => {
    const t = table(`<table>${lead}<tgroup cols="1"><tbody><row><entry>Zelle</entry></row></tbody></tgroup></table>`)
    expect([t.title, t.rest, t.body[0][0].content]).toEqual([title, rest, ['Zelle']])
  })

  it('draws a fresh id per table', () => {
    const root = parseContent(`<mp>${cals('')}${cals('')}</mp>`)
    const [a, b] = root.children[0].children.map(c => (c.content as Table).id)
    expect(a).not.toBe(b)
    expect(Number.isSafeInteger(a)).toBe(true)
  })
})


describe('tables in the shapes of real appendices', () => {
  it.each(shapes)('%s: every letter reaches the display tree, in document order', (_, content) => {
    expect(noSpace(treeText(parseContent(content)))).toBe(noSpace(sourceText(content)))
  })

  it('reads a table nested in a cell as a table of its own and keeps the outer rows after it', () => {
    const outer = table(shapes[0][1].slice(4, -5))
    expect(outer.header.map(r => r.map(span))).toEqual([[[0, 3, 1]]])
    expect(outer.body.map(r => r.map(e => e.parseAs))).toEqual([['text', 'parts', 'text'], ['text'], ['text', 'text', 'text']])
    expect(outer.body.map(r => r.map(span))).toEqual([
      [[-1, 1, 2], [-1, 1, 1], [-1, 1, 1]],
      [[1, 2, 1]],
      [[-1, 1, 1], [-1, 1, 1], [-1, 1, 1]],
    ])
    const [before, nested, after] = parts(outer.body[0][1])
    expect([before, after]).toEqual([{ parseAs: 'text', content: ['Vorspann'] }, { parseAs: 'text', content: ['Nachsatz'] }])
    const inner = nested.content as Table
    expect(inner.id).not.toBe(outer.id)
    expect(inner.cols).toBe(2)
    expect(inner.header.map(r => r.map(span))).toEqual([[[0, 2, 1]]])
    expect(inner.body.map(r => r.map(e => [e.content, ...span(e)]))).toEqual([
      [[['Innen links'], -1, 1, 2], [['Innen rechts eins'], -1, 1, 1]],
      [[['Innen rechts zwei'], -1, 1, 1]],
    ])
  })

  it('keeps line breaks of cells and of list items in cells as "\n"', () => {
    const breaks = table(shapes[2][1].slice(4, -5))
    expect(breaks.header[0][0].content).toEqual(['Kopf\nzweizeilig'])
    expect(breaks.body[0].map(e => e.content)).toEqual([['zu berücksichtigenden\nHaushaltsmitglieder'], ['', '(1) eins\nweiter', '(2) zwei']])
    const [entry] = table(shapes[1][1].slice(4, -5)).body[0]
    expect(outline((entry.content as ListCellContent)[1].formatted)).toEqual([['1.', 'erster Punkt'], ['2.', 'zweiter\nPunkt']])
  })

  // Each of these once threw, lost the rows after the fault or blanked the subdivision.
  it.each([
    ['missing end tags of cells and rows', '<table><tgroup cols="2"><tbody><row><entry>eins<entry>zwei</row><row><entry>drei</entry><row><entry>vier</entry></row></tbody></tgroup></table>'],
    ['missing end tag of the table', '<table><tgroup cols="1"><tbody><row><entry>Zelle</entry></row></tbody></tgroup><P>Folgetext nach der Tabelle</P>'],
    ['morerows and namest outside the table', '<table><tgroup cols="2"><colspec colname="a"/><colspec colname="b"/><tbody><row><entry morerows="99">hoch</entry><entry namest="b" nameend="a">rückwärts</entry><entry namest="z" nameend="q">fremd</entry></row></tbody></tgroup></table>'],
    ['an empty tgroup', '<table><tgroup cols="3"/></table>'],
    ['an empty tgroup before a full one', '<table><tgroup cols="3"></tgroup><tgroup cols="1"><tbody><row><entry>zweite Gruppe</entry></row></tbody></tgroup></table>'],
    ['rows directly in tgroup, header cells and text between rows', '<table><tgroup cols="1"><row><entry>lose Zeile</entry></row><tbody><row><th>Kopfzelle</th><entry>Zelle</entry></row>Zwischentext<row><entry>unten</entry></row></tbody></tgroup></table>'],
    ['a table inside a list item of a cell', '<table><tgroup cols="1"><tbody><row><entry>Vor<DL><DT>1.</DT><DD>Punkt<table><tgroup cols="1"><tbody><row><entry>innen</entry></row></tbody></tgroup></table>weiter</DD></DL>Nach</entry></row><row><entry>unten</entry></row></tbody></tgroup></table>'],
    ['a second tbody and a tfoot', '<table><tgroup cols="1"><tbody><row><entry>erste</entry></row></tbody><tbody><row><entry>zweite</entry></row></tbody><tfoot><row><entry>Fuß</entry></row></tfoot></tgroup></table>'],
  ])('%s: drawn as far as readable, no letter lost', (_, markup) => {
    const content = `<mp><s>Davor.</s>${markup}<s>Danach.</s></mp>`
    const tree = parseContent(content)
    expect(tree.children[0].children.map(c => c.type)).toContain('Table')
    expect(letters(treeText(tree))).toBe(letters(sourceText(content)))
  })

  it('clamps spans that point backwards or span no row', () => {
    const t = table(cals('<row><entry namest="c3" nameend="c1" rowspan="0">x</entry></row>'))
    expect(span(t.body[0][0])).toEqual([2, 1, 1])
  })
})

describe('parseParagraph', () => {
  it.each([
    ['(1) Die Gebühr (§ 5) beträgt 10 Euro. (2) Sie ist fällig.', ['(1) Die Gebühr (§ 5) beträgt 10 Euro.', '(2) Sie ist fällig.']],
    ['Vorbemerkung (1) Text', ['Vorbemerkung', '(1) Text']],
    ['abc (1)', ['abc (1)']],
    ['(1)(2) x', ['(1)', '(2) x']],
    ['x (1) (2) y', ['x (1)', '(2) y']],
    ['(1)\n(2) y', ['(1)', '(2) y']],
    ['  ', ['']],
  ])('%j', (text, expected) => {
    expect(parseParagraph(text)).toEqual(expected)
  })
})

describe('parseList', () => {
  it('cuts at list item ends and keeps the white space of items', () => {
    expect(parseList('<ol><li>a</li> <li>b</li></ol>').formatted).toEqual(['  a', '  b'])
  })
})

describe('parseFootnotes', () => {
  it.each([
    ['Vgl. &quot;Anlage&quot; <BR/>zu § 2', 'Vgl. "Anlage" zu § 2'],
    ['  a &amp; b <', 'a &amp; b'],
    ['<P>x</P>>> y', 'x y'],
  ])('%j', (text, expected) => {
    expect(parseFootnotes(text)).toBe(expected)
  })
})
