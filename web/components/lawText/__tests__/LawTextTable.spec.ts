import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { parseContent } from '@/utils/lawText'
import LawTextSectionRec from '../section/LawTextSectionRec'

const cals = '<table><tgroup cols="2"><colspec colname="a"/><colspec colname="b"/><thead><row><entry namest="a" nameend="b">Kopf</entry></row></thead>'
  + '<tbody><row><entry morerows="1">(1) eins (2) zwei</entry><entry>Liste<DL><DT>1.</DT><DD>x</DD></DL></entry></row></tbody></tgroup></table>'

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
})
