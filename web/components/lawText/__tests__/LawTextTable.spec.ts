import { describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { nextTick, ref } from 'vue'
import { parseContent } from '@/utils/lawText'
import { noSpace, shapes, sourceText } from '@/utils/lawText/__tests__/shapes'
import { drawnEnumerators, drawnListsOf } from '@/utils/lawText/__tests__/drawnLists'
import LawTextSectionRec from '../section/LawTextSectionRec'
import { FIRST_PAINT_CELLS, FRAME_CELLS, subdivisionReadingKey } from '../section/tableRows'

const cals = '<table><tgroup cols="2"><colspec colname="a"/><colspec colname="b"/><thead><row><entry namest="a" nameend="b">Kopf</entry></row></thead>'
  + '<tbody><row><entry morerows="1">(1) eins (2) zwei</entry><entry>Liste<DL><DT>1.</DT><DD>x</DD></DL></entry></row></tbody></tgroup></table>'

const frame = () => new Promise(done => requestAnimationFrame(done))
const afterFrame = () => frame().then(() => new Promise(done => setTimeout(done, 0))).then(() => nextTick())
const afterFirstPaint = () => frame().then(afterFrame)

/** The text a reader meets, without the skip buttons. */
function shownText(element: Element): string {
  const copy = element.cloneNode(true) as Element
  copy.querySelectorAll('button').forEach(b => b.remove())
  return copy.textContent ?? ''
}

describe('table block', () => {
  it('draws spans and list cells and skips the table in both directions', async () => {
    Element.prototype.scrollIntoView = () => {}
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(`<mp>${cals}${cals}</mp>`) }, attachTo: document.body })
    const [head] = wrapper.findAll('th')
    expect(head.attributes('colspan')).toBe('2')
    expect(head.attributes('scope')).toBe('col')
    const cells = wrapper.findAll('td')
    expect(cells[0].attributes('rowspan')).toBe('2')
    expect(cells[0].findAll('br')).toHaveLength(2)
    expect([cells[1].find('dl dt').text(), cells[1].find('dl dd').text()]).toEqual(['1.', 'x'])
    const skips = wrapper.findAll('button').map(b => b.attributes('id')!)
    expect(new Set(skips).size).toBe(4)
    await wrapper.find(`#${skips[0]}`).trigger('click')
    expect(document.activeElement?.id).toBe(skips[1])
    await wrapper.find(`#${skips[1]}`).trigger('click')
    expect(document.activeElement?.id).toBe(skips[0])
    wrapper.unmount()
  })

  it('keeps Home and End in its scrolling box: they move to its first and last columns, not the page', () => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(`<mp>${cals}</mp>`) }, attachTo: document.body })
    const box = wrapper.find('table').element.parentElement!
    Object.defineProperty(box, 'scrollWidth', { value: 900 })
    const press = (target: Element, key: string, init: KeyboardEventInit = {}) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })
      target.dispatchEvent(event)
      return event.defaultPrevented
    }
    expect(press(box, 'End')).toBe(true)
    expect(box.scrollLeft).toBeGreaterThan(0)
    expect(press(box, 'Home')).toBe(true)
    expect(box.scrollLeft).toBe(0)
    // With a modifier, or from a control inside, the keys stay the page's.
    expect(press(box, 'End', { ctrlKey: true })).toBe(false)
    expect(press(wrapper.find('td').element, 'End')).toBe(false)
    wrapper.unmount()
  })

  it.each(shapes)('%s: every letter is drawn, in document order', async (_, content) => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(content) } })
    await afterFirstPaint()
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(content)))
    wrapper.unmount()
  })

  // As the portal writes them: an explanation before a list whose items hold lists of their own.
  const cellList = '<B>Erläuterung</B><DL Type="arabic"><DT>1.</DT><DD><LA>Wer ein Fahrzeug führt</LA></DD>'
    + '<DT>4.</DT><DD><LA>Es gilt<DL Type="alpha"><DT>a)</DT><DD><LA>innerhalb</LA></DD><DT>b)</DT><DD><LA>außerhalb<DL><DT>aa)</DT><DD>tief</DD></DL></LA></DD></DL></LA></DD></DL>'
  const oneCell = (cell: string, lead = '') => `<mp><table>${lead}<tgroup cols="1"><tbody><row><entry>${cell}</entry></row></tbody></tgroup></table></mp>`

  it('draws a cell\'s lists with the law\'s enumerators only, nested lists in their items', () => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(oneCell(cellList)) } })
    const cell = wrapper.find('td').element
    // No list that numbers itself: a screen reader hears each enumerator once, as the law writes it.
    expect(cell.querySelector('ol, ul')).toBeNull()
    expect(drawnListsOf(cell, cell).map(drawnEnumerators)).toEqual([['1.', '4.', ['a)', 'b)', ['aa)']]]])
    expect(cell.querySelector('dl > dd > dl > dd')!.textContent).toContain('innerhalb')
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(oneCell(cellList))))
    wrapper.unmount()
  })

  it.each([
    ['its own title', '<Title>Teil 1<BR/>Allgemeine Gebühren</Title>', ['Teil 1', 'Allgemeine Gebühren']],
    ['an empty title', '<Title/>', undefined],
    ['a title of blanks', '<Title>  </Title>', undefined],
  ])('draws a table with %s above its rows as its caption', (_, lead, lines) => {
    const content = oneCell('Gebühr', lead)
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(content) } })
    const caption = wrapper.find('table > caption')
    expect(caption.exists()).toBe(lines !== undefined)
    if (lines) {
      expect(wrapper.find('table').element.firstElementChild?.tagName).toBe('CAPTION')
      expect(caption.element.innerHTML.replace(/<!--.*?-->/g, '').split('<br>').map(line => line.trim())).toEqual(lines)
    }
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(content)))
    wrapper.unmount()
  })

  it.each([
    ['a term without description', '<DL><DT>1.</DT><DT>2.</DT><DD>zwei</DD></DL>nach'],
    ['a description without term', '<DL><DD>ohne</DD><DT>1.</DT><DD>eins</DD></DL>'],
    ['a list left open', 'vor<DL><DT>1.</DT><DD>offen'],
    ['two lists and text between', '<DL><DT>1.</DT><DD>a</DD></DL>Mitte<DL><DT>2.</DT><DD>b</DD></DL>'],
  ])('draws a cell with %s, losing no text', (_, cell) => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(oneCell(cell)) } })
    expect(wrapper.find('td ol').exists()).toBe(false)
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(oneCell(cell))))
    wrapper.unmount()
  })

  it('draws a line break inside a sentence as a break', () => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent('<mp><s><noindex>394 - 410;<BR/>bzgl. der</noindex></s></mp>') } })
    expect(wrapper.html()).toMatch(/410;\s*<br>\s*bzgl\./)
  })

  it('draws a nested table inside its cell and line breaks as breaks', () => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(shapes[0][1] + shapes[2][1] + shapes[3][1]) } })
    const nested = wrapper.find('td table')
    expect(nested.exists()).toBe(true)
    expect(nested.find('th').attributes('colspan')).toBe('2')
    expect(nested.find('td').attributes('rowspan')).toBe('2')
    expect(wrapper.findAll('table')[0].findAll(':scope > tbody > tr')).toHaveLength(3)
    // Every table keeps its own skip buttons.
    expect(wrapper.findAll('button[id^="before_table_"]')).toHaveLength(3)
    const joined = wrapper.findAll('td').find(td => td.text().includes('Haushaltsmitglieder'))!
    expect(joined.html()).toMatch(/berücksichtigenden\s*<br>\s*Haushaltsmitglieder/)
    const formula = wrapper.find('dd')
    expect(formula.find('b').text()).toBe('Formel')
    expect(formula.findAll('br')).toHaveLength(2)
    wrapper.unmount()
  })

  const largeTable = (rows: number, cols = 2) => `<table><tgroup cols="${cols}"><tbody>${Array.from({ length: rows }, (_, i) =>
    `<row>${Array.from({ length: cols }, (_, c) => `<entry>Zeile ${i} Spalte ${c}</entry>`).join('')}</row>`).join('')}</tbody></tgroup></table>`
  const rowCount = (wrapper: VueWrapper) => wrapper.findAll('tbody tr').length

  it('draws a large table\'s first rows at once and the others a frame\'s cells at a time, over all tables', async () => {
    const content = `<mp>${largeTable(500)}${largeTable(300, 3)}</mp>`
    const item = parseContent(content)
    const wrapper = mount(LawTextSectionRec, { props: { item } })
    const tables = () => wrapper.findAll('table')
    const cells = () => wrapper.findAll('td').length
    expect(cells()).toBe(2 * FIRST_PAINT_CELLS)
    expect(tables().every(t => t.attributes('aria-busy') === 'true')).toBe(true)
    // Each frame adds about a frame's cells, the first table before the second.
    const drawn = [cells()]
    while (wrapper.find('[aria-busy]').exists()) {
      await afterFrame()
      drawn.push(cells())
      expect(drawn.at(-1)! - drawn.at(-2)!).toBeGreaterThan(0)
      expect(drawn.at(-1)! - drawn.at(-2)!).toBeLessThanOrEqual(FRAME_CELLS + 3)
    }
    expect(cells()).toBe(500 * 2 + 300 * 3)
    expect(drawn.length).toBeGreaterThan(8)
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(content)))
    wrapper.unmount()
    // Drawn again, as the virtual scroller does, it comes whole at once.
    const again = mount(LawTextSectionRec, { props: { item } })
    expect(again.findAll('tbody tr')).toHaveLength(800)
    again.unmount()
  })

  it.each([false, true])('adds no rows while its subdivision is read, then draws the whole table on from where it stood (start drawn before: %s)', async (drawnBefore) => {
    const reading = ref(true)
    const start = parseContent(`<mp>${largeTable(100)}</mp>`)
    const whole = parseContent(`<mp>${largeTable(400)}</mp>`)
    const provide = { [subdivisionReadingKey as symbol]: reading }
    if (drawnBefore) mount(LawTextSectionRec, { props: { item: start }, global: { provide } }).unmount()
    const wrapper = mount(LawTextSectionRec, { props: { item: start }, global: { provide } })
    const first = rowCount(wrapper)
    await afterFirstPaint()
    await afterFirstPaint()
    expect(rowCount(wrapper)).toBe(first)
    await wrapper.setProps({ item: whole })
    reading.value = false
    await nextTick()
    // Never the whole at once: the rows drawn so far, then a frame's cells at a time.
    expect(rowCount(wrapper)).toBeLessThanOrEqual(first + FRAME_CELLS / 2)
    while (wrapper.find('[aria-busy]').exists()) await afterFrame()
    expect(rowCount(wrapper)).toBe(400)
    expect(wrapper.find('tbody tr:last-child').text()).toContain('Zeile 399 Spalte 1')
    wrapper.unmount()
  })
})
