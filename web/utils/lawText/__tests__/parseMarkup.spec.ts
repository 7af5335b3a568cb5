import { describe, expect, it, vi } from 'vitest'
import { FIRST_SCREEN_CHARS, PIECE_CHARS, parseContent, parseContentInPieces } from '../parseMarkup'
import type { SectionNodeItem, Table } from '../types'
import { comparable } from './comparable'
import { shapes } from './shapes'
import { showTree } from './showTree'
import { treeText } from './treeText'

const tree = (content: string) => showTree(parseContent(content))

describe('parseContent', () => {
  it.each([
    ['numbered paragraph with sentences',
      '<mp><pn>(1)</pn><s><idx>1</idx>Satz eins.</s> <s><idx>2</idx>Satz zwei.</s></mp>',
      'Node[Paragraph[PN\'(1)\', S\'Satz eins.\'#1, \' \', S\'Satz zwei.\'#2]]'],
    ['white space before idx: no number, digits still removed',
      '<s> <idx>3</idx>Text</s>', 'Node[S\'Text\']'],
    ['idx that is not all digits stays in the text',
      '<s><idx>3a</idx>Text</s>', 'Node[S\'3aText\'#3a]'],
    ['idx with attributes stays in the text',
      '<s><idx n="1">1</idx>Text</s>', 'Node[S\'1Text\'#1]'],
    ['upper-case definition list',
      '<DL><DT>1.</DT><DD>Eins</DD></DL>', 'Node[DefinitionList[DefinitionTerm[\'1.\'], DefinitionDescription[\'Eins\']]]'],
    ['lower-case definition list inside LA',
      '<dl><la><dt>a)</dt><dd><la>x</la></dd></la></dl>',
      'Node[DefinitionList[Other[DefinitionTerm[\'a)\'], DefinitionDescription[Other[\'x\']]]]]'],
    ['ordered list', '<ol><li>eins</li><li>zwei</li></ol>', 'Node[List[ListItem[\'eins\'], ListItem[\'zwei\']]]'],
    ['top-level text does not show', 'Vorwort <mp>x</mp> Nachwort', 'Node[Paragraph[\'x\']]'],
    ['line break and superscript add no structure',
      '<mp>foo<BR/>bar <SUP>2</SUP></mp>', 'Node[Paragraph[\'foo\', Other[], \'bar \', Other[\'2\']]]'],
    ['line breaks and bold in list items are kept',
      '<DL><DT>1.</DT><DD><LA><B>Formel</B><BR/>a = b</LA></DD></DL><ol><li>x<br/><b>y</b></li></ol><mp><B>z</B></mp>',
      'Node[DefinitionList[DefinitionTerm[\'1.\'], DefinitionDescription[Other[Bold[\'Formel\'], LineBreak[], \'a = b\']]], '
      + 'List[ListItem[\'x\', LineBreak[], Bold[\'y\']]], Paragraph[Other[\'z\']]]'],
    ['line breaks inside sentences, sentence parts and numbers are kept; source line ends are blanks',
      '<mp><pn>(1)<BR/></pn><s><idx>1</idx><noindex><kommentar>410;<BR/>bzgl.</kommentar></noindex><BR/></s><sp>a<br/>b\nc</sp>x\ny</mp>',
      'Node[Paragraph[PN\'(1)\n\', S\'410;\nbzgl.\n\'#1, \'a\nb c\', \'x y\']]'],
    ['P gives no block', '<P>a<SP>b</SP></P>', 'Node[Other[\'a\', \'b\']]'],
    ['escaped entity in a bare text node is decoded twice',
      '<mp>a &amp;lt;b&amp;gt; c</mp>', 'Node[Paragraph[\'a <b> c\']]'],
    ['decoded tag-like run in a bare text node is stripped',
      '<mp>a &lt;b&gt; c</mp>', 'Node[Paragraph[\'a  c\']]'],
    ['inside sp the decoded run stays', '<mp><sp>a &lt;b&gt; c</sp></mp>', 'Node[Paragraph[\'a <b> c\']]'],
    ['nbsp in a bare text node', '<mp>a&nbsp;b</mp>', 'Node[Paragraph[\'a\u00A0b\']]'],
    ['nbsp stays written in s, sp and pn',
      '<mp><pn>(1)&nbsp;</pn><s>a&nbsp;b</s><sp>&nbsp;</sp></mp>',
      'Node[Paragraph[PN\'(1)&nbsp;\', S\'a&nbsp;b\', \'&nbsp;\']]'],
    ['numeric and XML references everywhere',
      '<mp title="&#65;"><pn>&#40;2&#41;</pn><s>&quot;x&quot; &amp; &#x201E;y&#x201C;</s>&#228;</mp>',
      'Node[Paragraph[PN\'(2)\', S\'"x" & „y“\', \'ä\']]'],
    ['comment shows nothing, CDATA shows its text',
      '<mp><!-- c --><![CDATA[roh]]></mp>', 'Node[Paragraph[Other[], Other[\'roh\']]]'],
    ['element names are matched in either case', '<MP><PN>(3)</PN><S>x</S></MP>', 'Node[Paragraph[PN\'(3)\', S\'x\']]'],
    ['open element ends with its parent', '<mp><s>eins<sp>zwei</mp>', 'Node[Paragraph[S\'einszwei\']]'],
    ['empty content', '', 'Node[]'],
  ])('%s', (_, content, expected) => {
    const spy = vi.spyOn(console, 'log').mockImplementation(() => {})
    expect(tree(content)).toBe(expected)
    spy.mockRestore()
  })

  it.each(['<mp><<>></s>&x;<', '</mp>', '<mp a="x>y', '<![CDATA[', '<?x', '<mp><table><tgroup cols="x"><tbody><row><entry namest="q" morerows="z">'])(
    'never throws on malformed markup %j', (content) => {
      const spy = vi.spyOn(console, 'log').mockImplementation(() => {})
      expect(parseContent(content).type).toBe('Node')
      spy.mockRestore()
    })

  it('reports nodes other than text and elements on the console', () => {
    const spy = vi.spyOn(console, 'log').mockImplementation(() => {})
    parseContent('<mp><!-- c --></mp>')
    expect(spy).toHaveBeenCalledWith('Something fishy is happening', expect.anything())
    spy.mockRestore()
  })

  it('reads a table element into a Table node', () => {
    const root = parseContent('<mp><table><tgroup cols="1"><tbody><row><entry>a &lt; b</entry></row></tbody></tgroup></table></mp>')
    const table = root.children[0].children[0]
    expect(table.type).toBe('Table')
    expect(table.children).toEqual([])
    expect((table.content as Table).body).toEqual([[{ start: -1, colspan: 1, rowspan: 1, parseAs: 'text', content: ['a < b'] }]])
  })
})

/** The ids of the tables in a tree, in document order. */
function tableIds(tree: SectionNodeItem): number[] {
  const ids: number[] = []
  JSON.stringify(tree, (key, value: unknown) => {
    if (key === 'id') ids.push(value as number)
    return value
  })
  return ids
}

describe('parseContentInPieces', () => {
  // References, CDATA, comments, nested tables and line breaks, repeated until the piece
  // boundaries fall inside every kind of token; the offsets move them further.
  const unit = `<mp><s><idx>1</idx>a &amp;lt;b&amp;gt; &#x201E;c&#x201C;<BR/>d&nbsp;e</s><!-- x --><![CDATA[roh]]></mp>${shapes.map(([, c]) => c).join('')}`
  const long = (offset: number) => `<mp>${'x'.repeat(offset)}</mp>${unit.repeat(Math.ceil((3 * PIECE_CHARS) / unit.length))}<mp><s>offen`

  it.each([0, 1, 7, 333])('reads markup with %i more characters to the tree parseContent gives, a piece per frame', async (offset) => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const content = long(offset)
    let frames = 0
    const pieces = parseContentInPieces(content, () => Promise.resolve().then(() => void frames++))!
    expect(frames).toBe(0)
    const first = treeText(pieces.first)
    expect(first.length).toBeGreaterThan(0)
    const whole = await pieces.whole
    expect(comparable(whole)).toBe(comparable(parseContent(content)))
    expect(treeText(whole).startsWith(first)).toBe(true)
    // The tables of the start keep their ids in the whole, so their skip buttons keep theirs.
    const startIds = tableIds(pieces.first)
    expect(startIds.length).toBeGreaterThan(0)
    expect(tableIds(whole).slice(0, startIds.length)).toEqual(startIds)
    expect(frames).toBe(Math.ceil((content.length - FIRST_SCREEN_CHARS) / PIECE_CHARS) + 1)
    vi.restoreAllMocks()
  })

  it.each([
    ['short markup', '<mp>kurz</mp>'],
    ['long markup without a closing tag after the first screen', `<mp>${'x'.repeat(FIRST_SCREEN_CHARS)}`],
  ])('reads %s at once', (_, content) => {
    expect(parseContentInPieces(content)).toBeUndefined()
  })
})
