import { afterEach, describe, expect, it, vi } from 'vitest'
import { retryWithExponentialBackoff } from '../retryWithExponentialBackoff'

afterEach(() => vi.useRealTimers())

describe('retryWithExponentialBackoff', () => {
  it('waits 700 ms doubling up to 44800 ms, calls 8 times and passes the last failure on', async () => {
    vi.useFakeTimers()
    const calledAt: number[] = []
    let n = 0
    const op = vi.fn(async () => {
      calledAt.push(Date.now())
      throw new Error(`failure ${++n}`)
    })
    const start = Date.now()
    const done = retryWithExponentialBackoff(op, 7, 700, 2).catch((e: Error) => e)
    await vi.runAllTimersAsync()
    expect(((await done) as Error).message).toBe('failure 8')
    const waits = calledAt.slice(1).map((t, i) => t - calledAt[i])
    expect(waits).toEqual([700, 1400, 2800, 5600, 11200, 22400, 44800])
    expect(calledAt[7] - start).toBe(88_900)
  })

  it('stops at the first success, even one that carries an error text', async () => {
    vi.useFakeTimers()
    const op = vi.fn().mockRejectedValueOnce('not ready').mockResolvedValueOnce('Failed to attach database: x')
    const done = retryWithExponentialBackoff(op, 7, 700)
    await vi.advanceTimersByTimeAsync(700)
    await expect(done).resolves.toBe('Failed to attach database: x')
    expect(op).toHaveBeenCalledTimes(2)
  })
})
