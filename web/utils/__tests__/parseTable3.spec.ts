import { beforeEach, describe, expect, it, vi } from 'vitest'
import { DomUtils, parseDocument } from 'htmlparser2'
import { parseTable3 } from '../parseTable3'
import { probeCustom, probeTables, probeTreeItems } from '../markupProbes'

/** Parses like the test area's "Parse" and hands over the table elements. */
function tables(markup: string) {
  const doc = parseDocument(`<div>${markup}</div>`)
  return DomUtils.findAll((element) => element.name === 'table', doc.children)
}

const colspecs = '<colspec colname="c1"/><colspec colname="c2"/><colspec colname="c3"/>'
const table = (body: string, head = '', specs = colspecs) =>
  `<table><tgroup cols="3">${specs}${head}<tbody><row>${body}</row></tbody></tgroup></table>`

const span = ({ start, colspan, rowspan }: { start: number; colspan: number; rowspan: number }) => [start, colspan, rowspan]

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
})

describe('parseTable3', () => {
  it.each([
    ['namest and nameend on the second and third colspec', '<entry namest="c2" nameend="c3">x</entry>', colspecs, [1, 2, 1]],
    ['morerows 1 without rowspan', '<entry colname="c1" morerows="1">x</entry>', colspecs, [0, 1, 2]],
    ['rowspan plus morerows', '<entry colname="c1" rowspan="2" morerows="1">x</entry>', colspecs, [0, 1, 3]],
    ['neither namest nor colname', '<entry>x</entry>', colspecs, [-1, 1, 1]],
    ['an unnamed colspec still takes a position', '<entry colname="a">x</entry>', '<colspec/><colspec colname="a"/>', [1, 1, 1]],
    ['an unknown name counts as not given', '<entry namest="zz" nameend="c3" colname="c2">x</entry>', colspecs, [1, 1, 1]],
  ])('spans: %s', (_, entry, specs, expected) => {
    const section = parseTable3(tables(table(entry, '', specs)))
    expect(span(section.formatted.body[0][0])).toEqual(expected)
  })

  it('reads header and body rows of CALS tables only, into a table section', () => {
    const section = parseTable3(tables(table('<entry>(1) eins (2) zwei</entry><entry>b</entry>',
      '<thead><row><entry>Kopf</entry></row></thead>')
      + '<table><tr><td>html</td></tr></table>'))
    expect(section).toMatchObject({ start: -1, end: -1, type: 'table' })
    expect(section.formatted).toMatchObject({
      cols: 3,
      header: [[{ parseAs: 'text', content: ['Kopf'] }]],
      footer: [],
      body: [[{ content: ['(1) eins', '(2) zwei'] }, { content: ['b'] }]],
    })
    expect(Number.isSafeInteger(section.formatted.id)).toBe(true)
  })

  it('reads a cell holding a definition list as a list cell', () => {
    const section = parseTable3(tables(table('<entry>vor<dl><dt>1.</dt><dd>Punkt</dd></dl>nach</entry>')))
    const [entry] = section.formatted.body[0]
    expect(entry.parseAs).toBe('list')
    expect(entry.content).toEqual([['vor'], expect.objectContaining({ type: 'list' }), ['nach']])
  })

  it('gives column count 0 and no rows without tgroup, thead or tbody', () => {
    const section = parseTable3(tables('<table><row><entry>x</entry></row></table>'))
    expect(section.formatted).toMatchObject({ cols: 0, header: [], body: [] })
  })
})

describe('test area parses', () => {
  it('"Custom" lists tag name, element and markup of each top-level element', () => {
    const result = probeCustom('<P>eins &amp; zwei</P><mp><s>drei</s></mp>')
    expect(result).toHaveLength(6)
    expect([result[0], result[2], result[3], result[5]]).toEqual(['P', '<P>eins & zwei</P>', 'mp', '<mp><s>drei</s></mp>'])
    expect(console.log).toHaveBeenCalledWith(result)
  })

  it('"ShowTreeItem" gives one display node per element', () => {
    expect(probeTreeItems('<mp><s>eins</s></mp>').map((item) => item.type)).toEqual(['Paragraph', 'Sentence'])
  })

  it('"Parse" reads every table of the text', () => {
    expect(probeTables(`${table('<entry>a</entry>')}${table('<entry>b</entry>')}`).formatted.body).toHaveLength(2)
  })
})
