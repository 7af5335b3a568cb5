import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import Splashscreen from '@/pages/splashscreen.vue'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'
import { useNoticeStore } from '@/stores/noticeStore'

const stats = () => ({ user_version: -1, schema_version: -1, tables: [] })

async function mountSplash(fake: FakeTransport) {
  fake.install()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  const setup = plugins()
  await setup.router.push('/history')
  const replace = vi.spyOn(setup.router, 'replace')
  const reported: unknown[] = []
  const wrapper = mount(Splashscreen, { global: { ...setup.global, config: { errorHandler: (e) => reported.push(e) } } })
  return { wrapper, replace, reported }
}

const state = (w: Awaited<ReturnType<typeof mountSplash>>['wrapper']) => w.find('#splashState').text()

afterEach(() => vi.useRealTimers())

describe('splash page', () => {
  // First in the file: the early work begins once per run.
  it('while the core starts, reads the frame\'s files and asks for an update, after the first request', async () => {
    const fake = new FakeTransport({ resource_info: stats, db_err: () => new Promise(() => {}), 'plugin:updater|check': () => null })
    await mountSplash(fake)
    await flushPromises()
    const order = fake.calls.map((c) => (c.cmd === 'plugin:store|load' ? `load ${c.args.path}` : c.cmd))
    const early = ['load settings.json', 'load hotkeys.json', 'plugin:updater|check']
    for (const call of early) expect(order.indexOf(call), call).toBeGreaterThan(order.indexOf('db_err'))
  })

  it('asks once, shows the success line and moves on once', async () => {
    const fake = new FakeTransport({ resource_info: stats })
    fake.handlers.db_err = () => {
      fake.emit('initDone')
      return ''
    }
    const { wrapper, replace } = await mountSplash(fake)
    expect(state(wrapper)).toBe('App wird gestartet')
    await flushPromises()
    // One request, so one "initDone" for the start.
    expect(fake.callsOf('db_err')).toHaveLength(1)
    expect(vi.mocked(console.log).mock.calls.filter(([line]) => line === 'received initDone')).toHaveLength(1)
    expect(state(wrapper)).toContain('Initialisierung erfolgreich.')
    expect(replace).toHaveBeenCalledTimes(1)
    expect(replace).toHaveBeenCalledWith('/')
    // Should another come, the page stays where it went.
    fake.emit('initDone')
    await flushPromises()
    expect(replace).toHaveBeenCalledTimes(1)
  })

  it('after a start that replaced the user database, leaves one notice with the kept file and the counts', async () => {
    const fake = new FakeTransport({ resource_info: stats })
    const replaced = { kept_as: '/d/quendal.sqlite.corrupt-20261217T120000Z', bookmarks: 0, visits: 12 }
    fake.handlers.db_err = () => {
      fake.emit('initDone', { message: '', replaced })
      return ''
    }
    await mountSplash(fake)
    await flushPromises()
    fake.emit('initDone', { message: '', replaced })
    await flushPromises()
    expect(useNoticeStore().notices).toEqual([
      {
        id: 'replaced:userDatabase',
        key: 'notices.replaced.userDatabase',
        params: { keptAs: replaced.kept_as, bookmarks: '0', visits: '12' },
      },
    ])
  })

  it('retries after a failed first request until one is answered', async () => {
    vi.useFakeTimers()
    const fake = new FakeTransport({ resource_info: stats })
    let calls = 0
    fake.handlers.db_err = () => {
      if (++calls < 3) throw new Error('not yet')
      fake.emit('initDone')
      return ''
    }
    const { wrapper, replace } = await mountSplash(fake)
    await vi.advanceTimersByTimeAsync(700 + 1400)
    expect(fake.callsOf('db_err')).toHaveLength(3)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(fake.callsOf('db_err')).toHaveLength(3)
    expect(state(wrapper)).toContain('Initialisierung erfolgreich.')
    expect(replace).toHaveBeenCalledTimes(1)
  })

  it('lists the error text cut at sentence ends and stays', async () => {
    const fake = new FakeTransport({ resource_info: stats })
    fake.handlers.db_err = () => {
      fake.emit('initErr', { message: 'x' })
      return 'Failed to copy default.sqlite. Disk full'
    }
    const { wrapper, replace } = await mountSplash(fake)
    await flushPromises()
    expect(state(wrapper)).toContain('Es wurden Fehler gefunden. Bitte den Fehler und die Datenbank-Informationen mitgeben')
    expect(wrapper.findAll('#splashState li').map((li) => li.text())).toEqual(['Failed to copy default.sqlite', 'Disk full'])
    expect(replace).not.toHaveBeenCalled()
  })

  it('an "initErr" before any answer leaves "App wird gestartet"', async () => {
    const fake = new FakeTransport({ resource_info: stats, db_err: () => new Promise(() => {}) })
    const { wrapper } = await mountSplash(fake)
    fake.emit('initErr', { message: 'Failed' })
    await flushPromises()
    expect(state(wrapper)).toBe('App wird gestartet')
  })

  it('keeps retrying the second request while every call fails', async () => {
    vi.useFakeTimers()
    const fake = new FakeTransport({ resource_info: stats })
    const { wrapper, reported } = await mountSplash(fake)
    await vi.advanceTimersByTimeAsync(88_900 - 1)
    expect(fake.callsOf('db_err')).toHaveLength(8)
    await vi.advanceTimersByTimeAsync(1)
    // the first request plus eight calls of the retried one
    expect(fake.callsOf('db_err')).toHaveLength(9)
    expect(reported).toEqual(['Command db_err not found'])
    expect(state(wrapper)).toBe('App wird gestartet')
  })

  it('the statistics card shows -1 four times and asks again on its button', async () => {
    const fake = new FakeTransport({ resource_info: stats, db_err: () => '' })
    const { wrapper } = await mountSplash(fake)
    await flushPromises()
    expect(wrapper.find('h2').text()).toBe('Daten in Quendal: resource')
    expect(wrapper.findAll('section li').map((li) => li.text().split(': ')[1])).toEqual(['-1', '-1', '-1', '-1'])
    await wrapper.find('section footer button').trigger('click')
    expect(fake.callsOf('resource_info')).toHaveLength(2)
  })
})
