import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createI18n } from 'vue-i18n'
import type { Law } from '@/api/records'
import LawInfoList from '../list/lawInfoList.vue'
import LawInfoQuickselectAlphabet from '../quickselect/LawInfoQuickselectAlphabet.vue'

const law = (id: number, abbr: string, title: string, is_set = false): Law => ({ id, abbr, title, published: '', footnote: '', is_set })
const i18n = createI18n({ legacy: false, locale: 'de', messages: { de: {} } })

describe('law list', () => {
  it('links each law, names its bookmark state and passes the toggle up', async () => {
    const wrapper = mount(LawInfoList, {
      props: { items: [law(2, 'GG', 'Grundgesetz', true), law(1, '', 'Ohne Kürzel')], currentItem: -1 },
      global: { plugins: [i18n], stubs: { RouterLink: { props: ['to'], template: '<a :href="to"><slot /></a>' } } },
    })
    expect(wrapper.findAll('h3').map(h => h.text())).toEqual(['G', 'O'])
    const link = wrapper.find('#link_GG')
    expect([link.attributes('href'), link.attributes('aria-label'), link.text()]).toEqual(['/law/2', 'GG: Grundgesetz', 'GG - Grundgesetz'])
    expect(wrapper.find('#link_').text()).toBe('Ohne Kürzel')
    const buttons = wrapper.findAll('button[aria-label]')
    expect(buttons.map(b => b.attributes('aria-label'))).toEqual(['GG: Lesezeichen gesetzt', ': ohne Lesezeichen'])
    await buttons[0].trigger('click')
    expect(wrapper.emitted('toggle-law-bookmark')).toEqual([[2]])
  })

  it('names every letter, with or without laws, and keeps all enabled', () => {
    const wrapper = mount(LawInfoQuickselectAlphabet, { props: { items: [law(1, 'AO', 'x'), law(2, 'aktG', 'y'), law(3, '', 'Arbeit')] } })
    const buttons = wrapper.findAll('button')
    expect(buttons).toHaveLength(26)
    expect(buttons[0].attributes('aria-label')).toBe('A: 2 Gesetze')
    expect(buttons[1].attributes('aria-label')).toBe('B: Kein Gesetz mit diesem Anfangsbuchstaben')
    expect(buttons.every(b => b.attributes('disabled') === undefined)).toBe(true)
  })
})
