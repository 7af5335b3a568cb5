import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { SETTINGS_FILE, useSettingStore } from '../settingStore'
import { FakeTransport } from '../../test/fakeTransport'

let fake: FakeTransport
beforeEach(() => {
  setActivePinia(createPinia())
  fake = new FakeTransport().install()
})

describe('settingStore', () => {
  it('without a file gives the defaults and writes nothing', async () => {
    const store = useSettingStore()
    await store.init()
    expect(store.get('paginationLimit', '50')).toBe('50')
    expect(store.get('virtualScroller')).toBe(false)
    expect(fake.calls.filter((c) => c.cmd !== 'plugin:store|load' && c.cmd !== 'plugin:store|entries')).toEqual([])
  })

  it('reads members from the file, a null value as false', async () => {
    fake.files[SETTINGS_FILE] = { paginationLimit: '100', virtualScroller: null }
    const store = useSettingStore()
    await store.init()
    expect(store.settings).toEqual({ paginationLimit: '100', virtualScroller: false })
  })

  it('set holds at once and then writes and saves the member', async () => {
    const store = useSettingStore()
    store.set('paginationLimit', '100')
    expect(store.get('paginationLimit', '50')).toBe('100')
    await vi.waitFor(() => expect(fake.saved[SETTINGS_FILE]).toEqual({ paginationLimit: '100' }))
  })

  it('keeps the value for the run when the file cannot be written', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    fake.handlers = {}
    const original = fake.invoke.bind(fake)
    fake.invoke = async (cmd, args) => {
      if (cmd === 'plugin:store|save') throw 'disk full'
      return original(cmd, args)
    }
    const store = useSettingStore()
    store.set('virtualScroller', true)
    await vi.waitFor(() => expect(error).toHaveBeenCalled())
    expect(store.get('virtualScroller')).toBe(true)
  })
})
