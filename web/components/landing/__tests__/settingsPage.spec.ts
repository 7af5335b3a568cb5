import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, Suspense } from 'vue'
import HotkeySettings from '@/components/settings/HotkeySettings.vue'
import PaginationLimitSettings from '@/components/settings/PaginationLimitSettings.vue'
import ThemeSettings from '@/components/settings/ThemeSettings.vue'
import { resetColorModeForTest, startColorMode } from '@/composables/colorMode'
import { HOTKEY_FILE } from '@/stores/hotkeyDefinitions'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'

const suspended = (component: object) => defineComponent({ render: () => h(Suspense, null, { default: () => h(component) }) })

describe('settings components', () => {
  it('lists every shortcut with its label and placeholder; typing changes the file and the placeholder', async () => {
    const fake = new FakeTransport().install()
    fake.files[HOTKEY_FILE] = { Extra: { defaults: ['q'], keys: [] } }
    const wrapper = mount(suspended(HotkeySettings), plugins())
    await flushPromises()
    const fields = wrapper.findAll('input')
    expect(fields).toHaveLength(10)
    expect(fields[5].attributes('aria-label')).toBe('Hotkey für Fokus Gesetzesinhalt setzen')
    expect(fields[5].attributes('placeholder')).toBe('l')
    expect(wrapper.text()).toContain('shortcuts.Extra:')
    await fields[5].setValue('j')
    expect(fields[5].attributes('placeholder')).toBe('j')
    await flushPromises()
    expect(fake.saved[HOTKEY_FILE].LawTextListFocus).toEqual({ defaults: ['l'], keys: ['j'] })
  })

  it('the page-size list box shows "50" without a file', async () => {
    new FakeTransport().install()
    const wrapper = mount(PaginationLimitSettings, plugins())
    expect(wrapper.find('button').text()).toBe('50')
  })

  it.each([
    ['light', 'Dark Mode', 'dark', 'Light Mode'],
    ['dark', 'Light Mode', 'light', 'Dark Mode'],
  ] as const)('under "system" on a %s system the theme button reads "%s" and its first press turns the page %s', async (scheme, first, turned, then) => {
    resetColorModeForTest()
    localStorage.clear()
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes(scheme), addEventListener: () => {} }))
    startColorMode()
    const wrapper = mount(ThemeSettings, plugins())
    expect(wrapper.find('button').attributes('aria-label')).toBe(first)
    await wrapper.find('button').trigger('click')
    expect(document.documentElement.classList.contains(turned)).toBe(true)
    expect(wrapper.find('button').attributes('aria-label')).toBe(then)
    await wrapper.find('button').trigger('click')
    expect(document.documentElement.classList.contains(scheme)).toBe(true)
    vi.unstubAllGlobals()
  })
})
