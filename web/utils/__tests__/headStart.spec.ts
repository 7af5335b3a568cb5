import { describe, expect, it } from 'vitest'
import { headStart } from '../headStart'

describe('headStart', () => {
  // Each case: the calls in order, then how often the work ran and which takes shared a run.
  const cases: [string, ('start' | 'take')[], number][] = [
    ['a take after a start gets the early run', ['start', 'take'], 1],
    ['a second start does not run it again', ['start', 'start', 'take'], 1],
    ['a take without a start runs it', ['take'], 1],
    ['every take after the first runs it afresh', ['start', 'take', 'take'], 2],
    ['a start after a take runs nothing', ['take', 'start', 'take'], 2],
  ]
  it.each(cases)('%s', async (_, calls, runs) => {
    let ran = 0
    const work = headStart(async () => ++ran)
    const taken: number[] = []
    for (const call of calls) {
      if (call === 'start') work.start()
      else taken.push(await work.take())
    }
    expect(ran).toBe(runs)
    // each take answers the run it got: the early one first, fresh ones after
    expect(taken).toEqual(taken.map((_, i) => i + 1))
  })

  it('passes the early run\'s failure to the one that takes it, and runs afresh after', async () => {
    let ran = 0
    const work = headStart(async () => {
      if (++ran === 1) throw new Error('not yet')
      return ran
    })
    work.start()
    await expect(work.take()).rejects.toThrow('not yet')
    await expect(work.take()).resolves.toBe(2)
  })
})
