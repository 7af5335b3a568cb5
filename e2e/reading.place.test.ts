import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, startApp } from './support/app'
import { freshLaw, jumpTargets, listModes, searchFor, type Target, targetName } from './support/jumpTargets'
import { chooseListMode, followTocEntry, sleep, waitForStart } from './support/reading'
import { busyLoop } from './support/slowMachine'

// The reader keeps its place on a slow machine: the program on one CPU beside a busy loop, so
// that it draws few frames and the large table above a jump's target goes on drawing for seconds.
// The user jumps past it (by the table of contents or by the search), then, 100 or 500 ms later,
// steps on (ArrowDown, PageDown or the wheel). For 15 s after, what the user stepped to stays
// in view, within 50 px of where the step left it.
//
// One case takes some 30 s, so not every combination is run: every list mode with each way of
// jumping, each step and each delay, and every target once at least, in turns.

const WATCH = 15_000
// What a step leaves on the screen once its scrolling has ended.
const STEP_ENDS = 1000
const TOLERANCE = 50
const SLOW = 60_000

const targets = jumpTargets()
const ways = ['table of contents', 'search'] as const
const steps = ['ArrowDown', 'PageDown', 'wheel'] as const
const delays = [100, 500] as const

interface Case { target: Target, way: typeof ways[number], step: typeof steps[number], delay: number }

const cases = listModes.map(([modeName, mode], m) => {
  const ofMode: Case[] = ways.map((way, w) => ({ way, k: m * ways.length + w })).map(({ way, k }) => ({
    target: targets[k % Math.max(1, targets.length)],
    way,
    step: steps[k % steps.length],
    delay: delays[(k + m) % delays.length],
  }))
  return [modeName, mode, ofMode] as const
})
// Targets the turns above left out, each once more, spread over the modes.
for (let k = listModes.length * ways.length; k < targets.length; k++) {
  cases[k % cases.length][2].push({ target: targets[k], way: ways[k % ways.length], step: steps[k % steps.length], delay: delays[k % delays.length] })
}

interface Watched {
  /** Where the element at the top of the view stands beside the jump's target. */
  relation: 'target' | 'after' | 'before' | 'none'
  what: string
  /** Largest move of it on the screen during the watch (px). */
  moved: number
  /** Samples in which it was not in view. */
  outOfView: number
  samples: number
}

/**
 * Waits for the step's scrolling to end, takes the element at the top of the text's view, and
 * watches it for `watch` ms (page-side).
 */
const watchPlace = (app: App, targetId: number) =>
  app.executeAsync<Watched>(`
    const [id, stepEnds, watch] = args
    const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms))
    const target = document.getElementById(String(id))
    let box = target?.parentElement
    while (box && !/auto|scroll/.test(getComputedStyle(box).overflowY)) box = box.parentElement
    if (!target || !box) return { relation: 'none', what: 'no target', moved: Infinity, outOfView: 0, samples: 0 }
    await sleep(stepEnds)
    const view = () => {
      const r = box.getBoundingClientRect()
      return { top: Math.max(r.top, 0), bottom: Math.min(r.bottom, innerHeight) }
    }
    const x = target.getBoundingClientRect().left + 40
    const element = document.elementFromPoint(x, view().top + 8)
    const entry = element?.closest('li[id]')
    if (!element || !entry) return { relation: 'none', what: String(element?.tagName), moved: Infinity, outOfView: 0, samples: 0 }
    const relation = entry === target ? 'target'
      : target.compareDocumentPosition(entry) & Node.DOCUMENT_POSITION_FOLLOWING ? 'after' : 'before'
    // The element itself while it stands; its entry should it be drawn anew.
    const start = { element: element.getBoundingClientRect().top, entry: entry.getBoundingClientRect().top }
    let moved = 0
    let outOfView = 0
    let samples = 0
    for (const end = performance.now() + watch; performance.now() < end; samples++) {
      await sleep(100)
      const [tracked, from] = element.isConnected ? [element, start.element] : [entry, start.entry]
      const r = tracked.getBoundingClientRect()
      const v = view()
      moved = Math.max(moved, Math.abs(r.top - from))
      if (!entry.isConnected || r.bottom <= v.top || r.top >= v.bottom) outOfView++
    }
    const text = (element.textContent ?? '').trim().slice(0, 40)
    return { relation, what: element.tagName + ' in ' + entry.id + ': ' + text, moved, outOfView, samples }`, targetId, STEP_ENDS, WATCH)

describe.skipIf(targets.length === 0)('on a slow machine the reader keeps the place the user stepped to', () => {
  let app: App
  let stopLoop = () => {}
  beforeAll(async () => {
    stopLoop = busyLoop('0')
    app = await startApp({ cpus: '0' })
    await app.waitFor('location.pathname === "/" && !!document.getElementById("main")', SLOW)
  }, 3 * SLOW)
  afterAll(async () => {
    await app?.quit()
    stopLoop()
  })

  async function step(which: Case['step']) {
    if (which !== 'wheel') return app.keys([which])
    const at = await app.execute<{ x: number, y: number }>(`
      const r = document.getElementById('LawTextList').getBoundingClientRect()
      return { x: Math.round(r.left + r.width / 2), y: Math.round(Math.max(r.top, 0) + Math.min(r.height, innerHeight) / 2) }`)
    await app.wheel(at.x, at.y, 120)
  }

  describe.each(cases)('in %s', (_, mode, ofMode) => {
    beforeAll(async () => {
      await chooseListMode(app, mode)
    }, SLOW)

    it.each(ofMode.map((c) => [`${targetName(c.target)} by the ${c.way}, ${c.step} after ${c.delay} ms`, c] as const))('%s', async (_, c) => {
      await freshLaw(app, c.target.law, SLOW)
      if (c.way === 'table of contents') {
        await followTocEntry(app, c.target.row, c.target.chain, 'key')
      } else {
        await searchFor(app, c.target, SLOW)
        // Enter takes the focus to the hit, from where the keys scroll the text.
        await app.keys(['Enter'])
      }
      await sleep(c.delay)
      await step(c.step)
      const watched = await watchPlace(app, c.target.row.id)
      expect(watched, watched.what).toMatchObject({ outOfView: 0 })
      expect(['target', 'after'], watched.what).toContain(watched.relation)
      expect(watched.moved, watched.what).toBeLessThanOrEqual(TOLERANCE)
      expect(watched.samples).toBeGreaterThan(WATCH / 1000)
    }, 4 * SLOW)
  })
})
