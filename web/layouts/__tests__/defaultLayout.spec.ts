import { beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createRouter, createMemoryHistory, RouterView } from 'vue-router'
import { defineComponent, h, onMounted, Suspense } from 'vue'
import DefaultLayout from '../default.vue'
import { useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'
import { frameFiles } from '../frameFiles'

const law = { id: 42, title: 'Bürgerliches Gesetzbuch', abbr: 'BGB', published: '', footnote: '' }
let now = 100

// A page that, like the real ones, configures the top bar when it mounts.
const TitledPage = defineComponent({
  setup() {
    const bar = useSecondaryNavigationStore()
    onMounted(() => bar.configureTitle({ title: 'Einstellungen' }))
    return () => h('p', 'Einstellungen')
  },
})
const Plain = defineComponent({ render: () => h('p', 'Seite') })

function setup() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { name: 'index', path: '/', component: Plain },
      { name: 'laws', path: '/laws', component: Plain },
      { name: 'settings', path: '/settings', component: TitledPage },
      { name: 'law-id', path: '/law/:id', component: Plain },
    ],
  })
  const app = defineComponent({
    render: () => h(Suspense, null, { default: () => h(DefaultLayout, null, { default: () => h(RouterView) }) }),
  })
  return { router, app }
}

let fake: FakeTransport
beforeEach(() => {
  fake = new FakeTransport({
    history_push: (a) => ({ timestamp: ++now, ...a }),
    history_latest: () => [],
    law_bookmarks: () => [],
    law_from_id: () => law,
  }).install()
})

describe('default layout', () => {
  // First in the file: the reads begun on the splash page happen once per run.
  it('waits for the files the splash page began to read, and reads them afresh when set up again', async () => {
    const { router, app } = setup()
    const base = plugins(router)
    await router.push('/')
    frameFiles.start()
    await flushPromises()
    const loads = () => fake.callsOf('plugin:store|load').map((a) => a.path)
    expect(loads()).toEqual(['settings.json', 'hotkeys.json'])
    const first = mount(app, { global: base.global, attachTo: document.body })
    await flushPromises()
    expect(first.find('#NavigationSidebar').exists()).toBe(true)
    expect(loads()).toEqual(['settings.json', 'hotkeys.json'])
    first.unmount()
    const second = mount(app, { global: base.global, attachTo: document.body })
    await flushPromises()
    expect(loads()).toEqual(['settings.json', 'hotkeys.json', 'settings.json', 'hotkeys.json'])
    second.unmount()
  })

  it('reads settings, then shortcuts, records the first visit before fetching the recent ones', async () => {
    const { router, app } = setup()
    const base = plugins(router)
    await router.push('/')
    const wrapper = mount(app, { global: base.global, attachTo: document.body })
    await flushPromises()
    const order = fake.calls.map((c) => (c.cmd === 'plugin:store|load' ? `load ${c.args.path}` : c.cmd)).filter((c) => /load|history/.test(c))
    expect(order.slice(0, 2)).toEqual(['load settings.json', 'load hotkeys.json'])
    expect(order.indexOf('history_push')).toBeLessThan(order.indexOf('history_latest'))
    expect(fake.callsOf('history_push')[0]).toEqual({ name: 'index', path: '/', label: '', query: '' })
    wrapper.unmount()
  })

  it('resets the top bar before the new page configures it, labels law visits and focuses main', async () => {
    const { router, app } = setup()
    const base = plugins(router)
    await router.push('/')
    const wrapper = mount(app, { global: base.global, attachTo: document.body })
    await flushPromises()
    const bar = useSecondaryNavigationStore()
    await router.push('/settings')
    await flushPromises()
    expect(bar.configuredElements).toEqual(['BackButton', 'Title'])
    expect(document.activeElement?.tagName).toBe('MAIN')
    await router.push('/law/42')
    await flushPromises()
    expect(bar.configuredElements).toEqual(['BackButton'])
    expect(fake.callsOf('history_push').at(-1)).toEqual({ name: 'law-id', path: '/law/42', label: 'BGB', query: '' })
    const event = new KeyboardEvent('keydown', { key: 'n', ctrlKey: true, cancelable: true })
    window.dispatchEvent(event)
    expect(document.activeElement?.id).toBe('NavigationSidebarNav')
    wrapper.unmount()
  })
})
