import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { LogLevel, useLogStore } from '../logStore'

beforeEach(() => setActivePinia(createPinia()))

describe('logStore', () => {
  it.each([
    [LogLevel.INFO, 'infos'],
    [LogLevel.WARNING, 'warnings'],
    [LogLevel.ERROR, 'errors'],
  ] as const)('level %i goes to %s only, with a console line starting with the level', (level, list) => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const store = useLogStore()
    store.addLog({ origin: 'lawInfoStore', message: 'fetchLawInfo42', time: 1700000000000, level })
    expect(store[list]).toHaveLength(1)
    expect(store.infos.length + store.warnings.length + store.errors.length).toBe(1)
    expect(log).toHaveBeenCalledWith(`${level} 1700000000000 lawInfoStore fetchLawInfo42`)
  })
})
