import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import NavigationSecondary from '../secondaryNav/NavigationSecondary.vue'
import { runEnter } from '../secondaryNav/searchEnter'
import { RenderElements, useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'
import { useHotkeyStore } from '@/stores/hotkeyStore'
import { plugins } from '@/test/mountHelpers'

const search = (onEnter = () => {}) => ({ label: 'Gesetzessuche', placeholder: 'Suche...', icon: '', query: '', onEnter, jumpTo: () => {} })

let setup: ReturnType<typeof plugins>
beforeEach(() => {
  setup = plugins()
})

describe('secondaryNavigationStore', () => {
  it('starts and resets to the back button alone, keeping results and the scroll target', () => {
    const store = useSecondaryNavigationStore()
    expect(store.configuredElements).toEqual([RenderElements.BackButton])
    store.configureSearchInput(search())
    store.configureTitle({ title: 'BGB' })
    store.searchResultConfig.items = [{ id: 5, visibleText: '§ 1', snipped: '', describedBy: true }]
    store.scrollToContent(5)
    store.reset()
    expect(store.configuredElements).toEqual([RenderElements.BackButton])
    expect([store.titleConfig, store.searchInputConfig, store.backButtonConfig]).toEqual([undefined, undefined, {}])
    expect(store.searchResultConfig.items).toHaveLength(1)
    expect(store.scrollToContentId).toBe(5)
  })

  it('configuring an element twice keeps it listed once with the second configuration', () => {
    const store = useSecondaryNavigationStore()
    store.configureTitle({ title: 'Erster' })
    store.configureBackButton({})
    store.configureTitle({ title: 'Zweiter' })
    expect(store.configuredElements).toEqual([RenderElements.BackButton, RenderElements.Title])
    expect(store.titleConfig?.title).toBe('Zweiter')
  })

  it('Enter with no results aims at -1 and calls onEnter now and after a zero timer', () => {
    vi.useFakeTimers()
    const store = useSecondaryNavigationStore()
    const onEnter = vi.fn()
    store.configureSearchInput(search(onEnter))
    runEnter(store)
    expect(store.scrollToContentId).toBe(-1)
    expect(onEnter).toHaveBeenCalledTimes(1)
    vi.runAllTimers()
    expect(onEnter).toHaveBeenCalledTimes(2)
    vi.useRealTimers()
  })
})

describe('NavigationSecondary', () => {
  it('shows only "Zurück" after a reset, then what a page configures', async () => {
    const wrapper = mount(NavigationSecondary, { global: setup.global })
    expect(wrapper.find('#SecondaryNavBackButton').text()).toBe('Zurück')
    expect(wrapper.find('h2').exists()).toBe(false)
    const store = useSecondaryNavigationStore()
    store.configureTitle({ title: 'Einstellungen' })
    store.configureSearchInput(search())
    await flushPromises()
    expect(wrapper.find('h2').text()).toBe('Einstellungen')
    expect(wrapper.find('#SecondaryNavSearch input').attributes('aria-label')).toBe('Gesetzessuche')
  })

  it('an element listed without configuration reads "This item is misconfigured"', async () => {
    const wrapper = mount(NavigationSecondary, { global: setup.global })
    useSecondaryNavigationStore().list(RenderElements.Title)
    await flushPromises()
    expect(wrapper.find('h2').text()).toBe('This item is misconfigured')
  })

  it('Ctrl+B presses the back button', async () => {
    const { router } = setup
    await router.push('/laws')
    await router.push('/history')
    const wrapper = mount(NavigationSecondary, { global: setup.global, attachTo: document.body })
    const event = new KeyboardEvent('keydown', { key: 'b', ctrlKey: true, cancelable: true })
    useHotkeyStore().dispatch(event)
    expect(event.defaultPrevented).toBe(true)
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/laws'))
    wrapper.unmount()
  })
})
