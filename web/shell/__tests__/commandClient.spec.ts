import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { cleanArgs, invoke, setTransport, type Unparsed } from '../core'
import { FakeTransport } from '../../test/fakeTransport'
import { useDebugStore } from '../../stores/debugStore'
import { useNavigationStore } from '../../stores/navigationStore'
import { lawAll } from '../../api/commands'

beforeEach(() => setActivePinia(createPinia()))

describe('command client', () => {
  it('leaves out undefined members and sends non-finite numbers as null', async () => {
    expect(cleanArgs({ a: undefined, b: NaN, c: Infinity, d: 0, e: '' })).toEqual({ b: null, c: null, d: 0, e: '' })
    const fake = new FakeTransport({ law_all: () => [] }).install()
    await lawAll(0, Number('x'))
    expect(fake.callsOf('law_all')).toEqual([{ page: 0, limit: null }])
  })

  it('sends an empty object for a command without arguments', async () => {
    const fake = new FakeTransport({ db_err: () => '' }).install()
    await invoke('db_err')
    expect(fake.callsOf('db_err')).toEqual([{}])
  })

  it('a rejected call keeps the store as it was and writes one console line with the text', async () => {
    new FakeTransport({
      history_latest: () => [{ timestamp: 1, name: 'index', label: '', path: '/', query: '' }],
    }).install()
    const store = useNavigationStore()
    await store.init(3)
    const before = JSON.parse(JSON.stringify(store.lastVisitedPages))
    new FakeTransport({ history_latest: () => { throw 'database is locked' } }).install()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    await store.init(3)
    expect(store.lastVisitedPages).toEqual(before)
    expect(error).toHaveBeenCalledTimes(1)
    expect(String(error.mock.calls[0][0])).toContain('database is locked')
  })

  it('statistics answers fill the debug store later; a failure leaves -1', async () => {
    const stats = { user_version: -1, schema_version: -1, tables: [] }
    new FakeTransport({ resource_info: () => ({ ...stats, user_version: 3 }), prod_info: () => { throw 'no connection' } }).install()
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const store = useDebugStore()
    store.fetchResourceInfo()
    store.fetchDatabaseInfo()
    expect(store.resourcedbStats.user_version).toBe(-1)
    await vi.waitFor(() => expect(store.resourcedbStats.user_version).toBe(3))
    await vi.waitFor(() => expect(error).toHaveBeenCalled())
    expect(store.databaseStats).toEqual(stats)
  })

  it('fetchDbErr stores the text, and passes a failure on with the old text kept', async () => {
    new FakeTransport({ db_err: () => 'Failed to attach database: x' }).install()
    const store = useDebugStore()
    await expect(store.fetchDbErr()).resolves.toBe('Failed to attach database: x')
    new FakeTransport({}).install()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    await expect(store.fetchDbErr()).rejects.toBe('Command db_err not found')
    expect(store.db_err).toBe('Failed to attach database: x')
  })

  it.each([
    ['in the reply', { json: '[1,"zwei"]' }],
    ['kept for fetching', { url: 'quendal://localhost/__answer/x' }],
  ])('through the bridge reads an answer that comes %s', async (_, answer: Unparsed) => {
    const fetched = vi.fn(async () => new Response('[1,"zwei"]'))
    vi.stubGlobal('fetch', fetched)
    const calls: unknown[] = []
    vi.stubGlobal('__QUENDAL_IPC__', {
      invokeUnparsed: async (cmd: string, args: object) => (calls.push([cmd, args]), answer),
      on: () => () => {},
    })
    setTransport(null)
    try {
      expect(await invoke('law_all', { page: 0 })).toEqual([1, 'zwei'])
      expect(calls).toEqual([['law_all', { page: 0 }]])
      expect(fetched).toHaveBeenCalledTimes('url' in answer ? 1 : 0)
    } finally {
      vi.unstubAllGlobals()
    }
  })
})
