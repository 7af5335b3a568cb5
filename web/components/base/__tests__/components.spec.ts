import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import BaseCard from '../card/BaseCard.vue'
import BaseDisclosure from '../disclosure/BaseDisclosure.vue'
import BaseInput from '../input/BaseInput.vue'
import BaseListbox from '../listbox/BaseListbox.vue'
import BaseProgressbar from '../progressbar/BaseProgressbar.vue'
import { plugins } from '../../../test/mountHelpers'

describe('BaseCard', () => {
  it('without default content shows neither header nor footer', () => {
    const wrapper = mount(BaseCard, { slots: { header: 'Kopf', footer: 'Fuß' } })
    expect(wrapper.find('header').exists()).toBe(false)
    expect(wrapper.find('footer').exists()).toBe(false)
  })

  it('with content renders header, subtitle, body and footer in order', () => {
    const wrapper = mount(BaseCard, { props: { as: 'article' }, slots: { default: 'Body', header: 'Kopf', subtitle: 'Sub', footer: 'Fuß' } })
    expect(wrapper.element.tagName).toBe('ARTICLE')
    expect(wrapper.text()).toBe('KopfSubBodyFuß')
  })
})

describe('BaseDisclosure', () => {
  const items = [
    { name: 'law-id', to: '/law/1', label: 'BGB' },
    { name: 'settings', to: '/settings', label: '' },
    { name: 'imprint', to: '/imprint' },
    { name: 'laws', to: '/laws' },
  ]

  it('shows the first `limit` entries, labelled by label or the display name of the route', () => {
    const wrapper = mount(BaseDisclosure, { props: { title: 'Zuletzt besucht', items, limit: 3 }, ...plugins() })
    expect(wrapper.findAll('a').map((a) => a.text())).toEqual(['BGB', 'Einstellungen', 'Impressum'])
    expect(wrapper.find('h2').text()).toBe('Zuletzt besucht')
  })

  it('shows no entries without items, and none while closed', async () => {
    expect(mount(BaseDisclosure, { props: { title: 'Leer' }, ...plugins() }).findAll('a')).toHaveLength(0)
    const closed = mount(BaseDisclosure, { props: { title: 'Zu', items, defaultOpen: false }, ...plugins() })
    expect(closed.findAll('a')).toHaveLength(0)
    await closed.find('button').trigger('click')
    expect(closed.findAll('a')).toHaveLength(3)
  })

  it('collapsed shows one named icon button that navigates to the section page', async () => {
    const { router, global } = plugins()
    const wrapper = mount(BaseDisclosure, { props: { title: 'Chronik', icon: 'i-x', page: '/history', collapsed: true, items }, global })
    expect(wrapper.findAll('button')).toHaveLength(1)
    expect(wrapper.find('button').attributes('aria-label')).toBe('Chronik')
    await wrapper.find('button').trigger('click')
    await router.isReady()
    await new Promise((r) => setTimeout(r))
    expect(router.currentRoute.value.path).toBe('/history')
  })
})

describe('BaseInput', () => {
  it('focusing the wrapper moves the focus into the field and selects its text', async () => {
    let focusEvents = 0
    const wrapper = mount(BaseInput, {
      props: { label: 'Datenbanksuche', modelValue: 'BGB' },
      attrs: { id: 'Search', tabindex: '-1', onFocus: () => focusEvents++ },
      attachTo: document.body,
    })
    expect(wrapper.attributes('id')).toBe('Search')
    const field = wrapper.find('input').element
    expect(field.getAttribute('aria-label')).toBe('Datenbanksuche')
    ;(wrapper.element as HTMLElement).focus()
    expect(document.activeElement).toBe(field)
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 3])
    expect(focusEvents).toBe(1)
    wrapper.unmount()
  })

  it('aria attributes describe the field, not its wrapper', () => {
    const wrapper = mount(BaseInput, { props: { label: 'Mail' }, attrs: { id: 'Mail', 'aria-invalid': 'true', 'aria-describedby': 'Mail-error' } })
    const field = wrapper.find('input')
    expect([field.attributes('aria-invalid'), field.attributes('aria-describedby')]).toEqual(['true', 'Mail-error'])
    expect(wrapper.attributes('aria-invalid')).toBeUndefined()
    expect(wrapper.attributes('id')).toBe('Mail')
  })

  it('key listeners hear key presses in the field', async () => {
    let enters = 0
    const wrapper = mount(BaseInput, { props: { label: 'x' }, attrs: { onKeydown: (e: KeyboardEvent) => e.key === 'Enter' && enters++ } })
    await wrapper.find('input').trigger('keydown', { key: 'Enter' })
    expect(enters).toBe(1)
  })
})

describe('BaseListbox', () => {
  it('with nothing chosen shows what displayButtonValue gives for no value', () => {
    const wrapper = mount(BaseListbox, {
      props: { items: [1, 2], label: 'Sammlung', displayButtonValue: (v: unknown) => (v == null ? 'Gesetzessammlung' : String(v)) },
    })
    expect(wrapper.find('button').text()).toBe('Gesetzessammlung')
    expect(wrapper.find('label').text()).toBe('Sammlung')
  })
})

describe('BaseProgressbar', () => {
  it.each([
    [0, '0%'],
    [100, '100%'],
  ])('at %i the fill is %s wide', (percentage, width) => {
    const wrapper = mount(BaseProgressbar, { props: { percentage, label: 'Update Fortschritt', showValue: true } })
    const bar = wrapper.find('[role="progressbar"]')
    expect(bar.attributes('aria-valuenow')).toBe(String(percentage))
    expect((bar.element.firstElementChild as HTMLElement).style.width).toBe(width)
    expect(wrapper.text()).toContain(`${percentage}%`)
    expect(wrapper.find('label').attributes('for')).toBe(bar.attributes('id'))
    expect(bar.attributes('id')).toMatch(/^progress-[0-9a-z]{1,9}$/)
  })
})
