import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import BaseButton from '../button/BaseButton.vue'
import BaseIcon from '../icon/BaseIcon.vue'
import { buttonTheme } from '../button/button.theme'
import { iconTheme } from '../icon/icon.theme'
import { inputTheme } from '../input/input.theme'
import { listboxTheme } from '../listbox/listbox.theme'
import { disclosureTheme } from '../disclosure/disclosure.theme'

const keys = <T extends object>(o: T) => Object.keys(o) as (keyof T)[]
const colours = keys(buttonTheme.variants.color)
const variants = keys(buttonTheme.variants.variant)

describe('variant tables', () => {
  it.each(variants.flatMap((variant) => colours.map((color) => [variant, color] as const)))(
    'button %s %s has a colour row of its own',
    (variant, color) => {
      const { base } = buttonTheme({ variant, color })
      const palette = color === 'neutral' ? 'gray' : color
      expect(base()).toContain(variant === 'ghost' ? `outline-${palette}-500` : `bg-${palette}-`)
    },
  )

  it.each(keys(buttonTheme.variants.size))('button size %s sets a height and keeps the content width', (size) => {
    expect(buttonTheme({ size }).base()).toMatch(/\bh-\d+\b/)
    expect(buttonTheme({ size }).base()).toContain('w-fit')
  })

  it.each(keys(iconTheme.variants.size))('icon size %s gives a font size', (size) => {
    const wrapper = mount(BaseIcon, { props: { name: 'i-material-symbols-home', size } })
    expect(wrapper.classes().some((c) => c.startsWith('text-'))).toBe(true)
    expect(wrapper.attributes('aria-hidden')).toBe('true')
  })

  it('an unknown icon size gives no font size of its own', () => {
    const wrapper = mount(BaseIcon, { props: { name: 'i-material-symbols-home', size: '3xl' } })
    expect(wrapper.classes().filter((c) => c.startsWith('text-'))).toEqual([])
  })

  it.each([
    ['input', inputTheme, (v: object) => inputTheme(v).field()],
    ['listbox', listboxTheme, (v: object) => listboxTheme(v).box()],
    ['disclosure', disclosureTheme, (v: object) => disclosureTheme(v).button()],
  ] as const)('%s: every variant, colour and size combination renders classes', (_, theme, render) => {
    const { variant, color, size } = theme.variants as Record<string, object>
    for (const v of keys(variant)) for (const c of keys(color)) for (const s of keys(size))
      expect(render({ variant: v, color: c, size: s })).not.toBe('')
  })

  it('button colours differ between every variant', () => {
    const seen = new Set(variants.map((variant) => buttonTheme({ variant, color: 'primary' }).base()))
    expect(seen.size).toBe(variants.length)
  })
})

describe('BaseButton', () => {
  it('shows only the title when title and slot are both given; icon alone with "only"', () => {
    const both = mount(BaseButton, { props: { title: 'Titel' }, slots: { default: 'Slot' } })
    expect(both.text()).toBe('Titel')
    const only = mount(BaseButton, { props: { title: 'Titel', icon: 'i-material-symbols-home', iconOrientation: 'only' } })
    expect(only.text()).toBe('')
    expect(only.find('.i-material-symbols-home').exists()).toBe(true)
  })

  it('is named by label, and a given accessible name replaces it', () => {
    expect(mount(BaseButton, { props: { label: 'Zurück' } }).attributes('aria-label')).toBe('Zurück')
    const own = mount(BaseButton, { props: { label: 'Zurück' }, attrs: { 'aria-label': 'Eigener Name' } })
    expect(own.attributes('aria-label')).toBe('Eigener Name')
  })

  it('a disabled button does not fire its click listener', async () => {
    let clicks = 0
    const wrapper = mount(BaseButton, { props: { disabled: true }, attrs: { onClick: () => clicks++ } })
    await wrapper.trigger('click')
    expect(clicks).toBe(0)
    expect(wrapper.attributes('disabled')).toBeDefined()
  })

  it('puts the icon after the title for "right"', () => {
    const wrapper = mount(BaseButton, { props: { title: 'Weiter', icon: 'i-x', iconOrientation: 'right' } })
    expect(wrapper.element.lastElementChild?.classList.contains('i-x')).toBe(true)
  })
})
