import { beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import NavigationSidebar from '../sidebar/NavigationSidebar.vue'
import { collapsedForWidth } from '../sidebar/sidebarWidth'
import { bookmarkEntries } from '../sidebar/sidebarEntries'
import { useHotkeyStore } from '@/stores/hotkeyStore'
import { useNavigationStore } from '@/stores/navigationStore'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'

const law = (id: number) => ({ id, title: `Gesetz ${id}`, abbr: `G${id}`, published: '', footnote: '' })

function setWidth(width: number) {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: width })
  window.dispatchEvent(new Event('resize'))
}

let fake: FakeTransport
beforeEach(() => {
  fake = new FakeTransport({ law_bookmarks: () => [law(9), law(2)], law_from_search_query: () => [] }).install()
})

async function mountSidebar(width: number) {
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: width })
  const setup = plugins()
  const wrapper = mount(NavigationSidebar, { global: setup.global, attachTo: document.body })
  await flushPromises()
  return { wrapper, ...setup }
}

const toggleLabel = (w: Awaited<ReturnType<typeof mountSidebar>>['wrapper']) =>
  w.find('button[aria-label^="Navigation"]').attributes('aria-label')

describe('sidebar width rule', () => {
  it.each([
    [768, true],
    [769, false],
  ])('a window %i px wide collapses it: %s', (width, collapsed) => {
    expect(collapsedForWidth(width)).toBe(collapsed)
  })

  it('applies on mount and again at every resize, overriding the toggle', async () => {
    const { wrapper } = await mountSidebar(768)
    expect(toggleLabel(wrapper)).toBe('Navigation einblenden')
    await wrapper.find('button[aria-label="Navigation einblenden"]').trigger('click')
    expect(toggleLabel(wrapper)).toBe('Navigation verstecken')
    setWidth(767)
    await flushPromises()
    expect(toggleLabel(wrapper)).toBe('Navigation einblenden')
    setWidth(1024)
    await flushPromises()
    expect(wrapper.find('#NavigationSidebarSearch input').exists()).toBe(true)
    wrapper.unmount()
  })
})

describe('sidebar content', () => {
  it('lists bookmarks by ascending law id, at most five', () => {
    const bookmarks = Object.fromEntries([7, 3, 1, 6, 2, 5, 4].map((id) => [id, true]))
    const entries = bookmarkEntries({ ...bookmarks, 8: false }, { 3: { ...law(3), is_set: true } })
    expect(entries.map((e) => e.to)).toEqual([1, 2, 3, 4, 5, 6, 7].map((id) => `/law/${id}`))
    expect(entries[2].label).toBe('G3')
  })

  it('shows recent visits, bookmarks and the library entry', async () => {
    const { wrapper } = await mountSidebar(1200)
    const navigation = useNavigationStore()
    navigation.lastVisitedPages = [{ timestamp: 1, name: 'settings', label: '', path: '/settings/', query: '' }]
    await flushPromises()
    expect(wrapper.find('nav').findAll('a').map((a) => a.text())).toEqual(['Einstellungen', 'G2', 'G9', 'Alle Gesetze'])
    wrapper.unmount()
  })

  it('Ctrl+G on a collapsed sidebar expands it and focuses the search field', async () => {
    const { wrapper } = await mountSidebar(600)
    useHotkeyStore().dispatch(new KeyboardEvent('keydown', { key: 'g', ctrlKey: true }))
    await flushPromises()
    expect(document.activeElement).toBe(wrapper.find('#NavigationSidebarSearch input').element)
    useHotkeyStore().dispatch(new KeyboardEvent('keydown', { key: 'n', ctrlKey: true }))
    expect(document.activeElement?.id).toBe('NavigationSidebarNav')
    wrapper.unmount()
  })

  it('Enter in the search field clears the results, goes to the search page and asks for page 0', async () => {
    const { wrapper, router } = await mountSidebar(1200)
    await wrapper.find('#NavigationSidebarSearch input').setValue('Straf ')
    await wrapper.find('#NavigationSidebarSearch input').trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/lawScope/search')
    expect(fake.callsOf('law_from_search_query')).toEqual([{ page: 0, limit: 100, searchQuery: 'Straf' }])
    wrapper.unmount()
  })
})
