import { beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import type { Subdivision } from '@/api/records'
import { useSettingStore } from '@/stores/settingStore'
import LawTextList from '../list/LawTextList.vue'
import { focusSubdivision } from '../list/focusSubdivision'

const items = (count: number, footnotes = ''): Subdivision[] => Array.from({ length: count }, (_, i) => ({
  id: 100 + i,
  description: `§ ${i + 1}`,
  title: `Titel<BR/>${i + 1}`,
  content: `<mp><s><idx>1</idx>Satz ${i + 1}.</s><s><idx>2</idx>Noch einer.</s></mp>`,
  footnotes,
  law: 1,
  parent: -1,
}))

function mountList(count: number, settings: Record<string, string | boolean>, list = items(count), state: { arriving?: boolean, incomplete?: boolean } = {}) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useSettingStore().settings = settings
  return mount(LawTextList, { props: { lawTitle: 'Gesetz', items: list, currentItem: 0, ...state }, global: { plugins: [pinia] }, attachTo: document.body })
}

const buttons = (wrapper: ReturnType<typeof mountList>) =>
  Object.fromEntries(wrapper.findAll('button').map(b => [b.text(), b.attributes('disabled') !== undefined]))

describe('LawTextList', () => {
  beforeEach(() => {
    document.body.innerHTML = ''
    Element.prototype.scrollIntoView = () => {}
  })

  it('pages 60 items by 25 and opens the page of a scroll target', async () => {
    const wrapper = mountList(60, { paginationLimit: '25' })
    expect(wrapper.text()).toContain('1 / 3')
    expect(buttons(wrapper)).toEqual({ Zurück: true, Weiter: false })
    // not the top bar's "Zurück": named for the law's pages, and beginning with the visible text
    expect(wrapper.findAll('button').map(b => b.attributes('aria-label'))).toEqual(['Zurück zur vorherigen Seite des Gesetzes', 'Weiter zur nächsten Seite des Gesetzes'])
    expect(wrapper.findAll('li[id]')).toHaveLength(25)
    await wrapper.setProps({ currentItem: 100 + 29 })
    await flushPromises()
    expect(wrapper.text()).toContain('2 / 3')
    await wrapper.setProps({ currentItem: 100 + 59 })
    await flushPromises()
    expect(buttons(wrapper)).toEqual({ Zurück: false, Weiter: true })
  })

  it('follows a second request for the subdivision it was sent to last', async () => {
    const wrapper = mountList(60, { paginationLimit: '25' })
    await wrapper.setProps({ currentItem: 100 + 29, jumps: 1 })
    await flushPromises()
    expect(wrapper.text()).toContain('2 / 3')
    await wrapper.findAll('button').find(b => b.text() === 'Zurück')!.trigger('click')
    await flushPromises()
    expect(wrapper.text()).toContain('1 / 3')
    await wrapper.setProps({ jumps: 2 })
    await flushPromises()
    expect(wrapper.text()).toContain('2 / 3')
  })

  it('ignores a scroll target outside the list', async () => {
    const wrapper = mountList(60, { paginationLimit: '25' })
    await wrapper.setProps({ currentItem: 5 })
    await flushPromises()
    expect(wrapper.text()).toContain('1 / 3')
  })

  it.each([
    ['"vollständig" lists everything without a pager', { paginationLimit: 'vollständig' }, 30, false],
    ['the scroller wins over the page size', { paginationLimit: 'vollständig', virtualScroller: true }, -1, false],
  ])('%s', (_, settings, listed, pager) => {
    const wrapper = mountList(30, settings)
    if (listed >= 0) expect(wrapper.findAll('li[id]')).toHaveLength(listed)
    else expect(wrapper.find('ul[style]').exists()).toBe(true)
    expect(wrapper.text().includes(' / ')).toBe(pager)
  })

  it('reads "1 / 0" with both buttons disabled for an empty law', () => {
    const wrapper = mountList(0, {})
    expect(wrapper.text()).toContain('1 / 0')
    expect(buttons(wrapper)).toEqual({ Zurück: true, Weiter: true })
  })

  const INCOMPLETE = 'Der Gesetzestext konnte nicht vollständig geladen werden. Angezeigt wird, was angekommen ist.'
  it.each([
    ['before the list has come', 0, '25', { arriving: true }, '1 / …weitere Seiten werden geladen', true, ''],
    ['while a long law\'s start shows', 50, '50', { arriving: true }, '1 / …weitere Seiten werden geladen', true, ''],
    ['for a start of two pages', 50, '25', { arriving: true }, '1 / …weitere Seiten werden geladen', true, ''],
    ['for a list that did not come whole', 50, '50', { incomplete: true }, '1 / 1', false, INCOMPLETE],
    ['for a law that did not come at all', 0, '50', { incomplete: true }, '1 / 0', false, INCOMPLETE],
    ['for a whole law', 50, '50', {}, '1 / 1', false, ''],
  ])('tells the page count %s', (_, count, limit, state, pager, busy, status) => {
    const wrapper = mountList(count, { paginationLimit: limit }, items(count), state)
    const counter = wrapper.findAll('span').find(s => s.text().startsWith('1 / '))!
    expect(counter.text()).toBe(pager)
    expect(counter.element.parentElement!.getAttribute('aria-busy')).toBe(busy ? 'true' : null)
    expect(wrapper.find('ul').attributes('aria-busy')).toBe(busy ? 'true' : undefined)
    expect(buttons(wrapper).Weiter).toBe(count <= Number(limit))
    expect(wrapper.find('[role=status]').text()).toBe(status)
  })

  it('draws headings without tags, sentence numbers as superscript, footnotes only when present', () => {
    const wrapper = mountList(1, {}, [...items(1), ...items(1, 'Vgl. &quot;x&quot;').map(s => ({ ...s, id: 200 }))])
    const [plain, noted] = wrapper.findAll('li[id]')
    expect(plain.find('h4').text()).toBe('§ 1 Titel1')
    expect(plain.findAll('sup').map(s => s.text())).toEqual(['1', '2'])
    expect(plain.find('[aria-roledescription="Fussnoten"]').exists()).toBe(false)
    expect(noted.find('[aria-roledescription="Fussnoten"]').text()).toBe('Fussnote: Vgl. "x"')
  })

  it('focuses an entry as soon as the list draws it, a few frames after the request', async () => {
    const frame = () => new Promise(done => requestAnimationFrame(done))
    focusSubdivision(7)
    await frame()
    await frame()
    document.body.insertAdjacentHTML('beforeend', '<li id="7" tabindex="-1"></li>')
    await frame()
    expect(document.activeElement?.id).toBe('7')
  })

  it('shows the start of a long subdivision at once, busy, and its whole text once read', async () => {
    const sentences = Array.from({ length: 400 }, (_, i) => `<s><idx>${i + 1}</idx>Satz Nummer ${i + 1} des langen Absatzes.</s>`).join(' ')
    const [long] = items(1).map(s => ({ ...s, content: `<mp>${sentences}</mp>` }))
    const wrapper = mountList(0, { paginationLimit: 'vollständig' }, [long, ...items(1).map(s => ({ ...s, id: 200 }))])
    const [entry, short] = wrapper.findAll('li[id]')
    expect(entry.attributes('aria-busy')).toBe('true')
    expect(short.attributes('aria-busy')).toBeUndefined()
    expect(entry.text()).toContain('Satz Nummer 1 des')
    expect(entry.text()).not.toContain('Satz Nummer 400 des')
    while (entry.attributes('aria-busy') !== undefined) await new Promise(done => setTimeout(done, 10))
    expect(entry.findAll('sup')).toHaveLength(400)
    expect(entry.text()).toContain('Satz Nummer 400 des langen Absatzes.')
  })
})
