import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import { parseContent } from '@/utils/lawText'
import { noSpace, shapes, sourceText } from '@/utils/lawText/__tests__/shapes'
import LawTextSectionRec from '../section/LawTextSectionRec'

const cals = '<table><tgroup cols="2"><colspec colname="a"/><colspec colname="b"/><thead><row><entry namest="a" nameend="b">Kopf</entry></row></thead>'
  + '<tbody><row><entry morerows="1">(1) eins (2) zwei</entry><entry>Liste<DL><DT>1.</DT><DD>x</DD></DL></entry></row></tbody></tgroup></table>'

const frame = () => new Promise(done => requestAnimationFrame(done))
const afterFirstPaint = () => frame().then(frame).then(() => new Promise(done => setTimeout(done, 0))).then(() => nextTick())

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
    const cells = wrapper.findAll('td')
    expect(cells[0].attributes('rowspan')).toBe('2')
    expect(cells[0].findAll('br')).toHaveLength(2)
    expect(cells[1].find('ol li').text()).toBe('1.  x')
    const skips = wrapper.findAll('button').map(b => b.attributes('id')!)
    expect(new Set(skips).size).toBe(4)
    await wrapper.find(`#${skips[0]}`).trigger('click')
    expect(document.activeElement?.id).toBe(skips[1])
    await wrapper.find(`#${skips[1]}`).trigger('click')
    expect(document.activeElement?.id).toBe(skips[0])
    wrapper.unmount()
  })

  it.each(shapes)('%s: every letter is drawn, in document order', async (_, content) => {
    const wrapper = mount(LawTextSectionRec, { props: { item: parseContent(content) } })
    await afterFirstPaint()
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(content)))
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

  it('draws the first rows of a large table at once and the others after the first paint', async () => {
    const rows = Array.from({ length: 100 }, (_, i) => `<row><entry>Zeile ${i}</entry><entry>Wert ${i}</entry></row>`).join('')
    const content = `<mp><table><tgroup cols="2"><tbody>${rows}</tbody></tgroup></table></mp>`
    const item = parseContent(content)
    const wrapper = mount(LawTextSectionRec, { props: { item } })
    const first = wrapper.findAll('tbody tr').length
    expect(first).toBeGreaterThan(10)
    expect(first).toBeLessThan(100)
    expect(wrapper.find('table').attributes('aria-busy')).toBe('true')
    expect(wrapper.find('[id^="after_table_"]').exists()).toBe(true)
    await afterFirstPaint()
    expect(wrapper.findAll('tbody tr')).toHaveLength(100)
    expect(wrapper.find('table').attributes('aria-busy')).toBeUndefined()
    expect(noSpace(shownText(wrapper.element))).toBe(noSpace(sourceText(content)))
    wrapper.unmount()
    // Drawn again, as the virtual scroller does, it comes whole at once.
    const again = mount(LawTextSectionRec, { props: { item } })
    expect(again.findAll('tbody tr')).toHaveLength(100)
    again.unmount()
  })
})
