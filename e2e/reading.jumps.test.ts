import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, startApp } from './support/app'
import { freshLaw, jumpTargets, listModes as modes, searchFor, type Target, targetName as name } from './support/jumpTargets'
import { activeId, chooseListMode, followTocEntry, sleep, topInView, waitForStart } from './support/reading'
import { heading } from './support/readingData'

// Jumps to the first subdivision after each large table of the test laws, in every list mode.
// Each jump opens the law in a fresh document (a reload in the same window: a new process per
// case would take far longer), so that no table of it has been drawn before; the check comes
// 2.5 s later, when the text has settled.

const SETTLED = 2500
const targets = jumpTargets()

describe.skipIf(targets.length === 0)('a jump past large tables ends with its subdivision in view', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
  })

  async function expectInView(t: Target, focused: boolean) {
    const state = await app.execute<{ inView: boolean; top: number }>(
      `return { inView: ${topInView(t.row.id)}, top: document.getElementById('${t.row.id}')?.getBoundingClientRect().top ?? NaN }`,
    )
    expect(state, `${name(t)}: top at y = ${state.top}`).toEqual({ inView: true, top: state.top })
    if (focused) expect(await activeId(app)).toBe(String(t.row.id))
  }

  it('finds large tables with a subdivision after them in the test laws', () => {
    expect(targets.length).toBeGreaterThanOrEqual(3)
  })

  describe.each(modes)('in %s', (_, mode) => {
    beforeAll(async () => {
      await chooseListMode(app, mode)
    })

    it.each(targets.map((t) => [name(t), t] as const))('from the table of contents to %s', async (_, t) => {
      await freshLaw(app, t.law)
      await followTocEntry(app, t.row, t.chain, 'key')
      await sleep(SETTLED)
      await expectInView(t, true)
    })

    // The search's jump is the list's, as above; it is tried in one paged mode and the scroller.
    it.skipIf(mode.limit !== '25').each(targets.map((t) => [name(t), t] as const))(
      'to the best search hit while typing, then with Enter, for %s',
      async (_, t) => {
        await freshLaw(app, t.law)
        await searchFor(app, t)
        await sleep(SETTLED)
        await expectInView(t, false)
        expect(await activeId(app)).not.toBe(String(t.row.id))
        await app.keys(['Enter'])
        await app.waitFor(`document.activeElement?.id === '${t.row.id}'`)
        await expectInView(t, true)
      },
    )
  })

  it('lets the keyboard reach and scroll a table wider than its box in a narrow window', async () => {
    const stvo = targets.find((t) => t.law.abbr === 'StVO')?.law
    const wide = stvo?.subdivisions.find((r) => r.description.startsWith('Anlage 2'))
    if (!stvo || !wide) return
    const size = await app.windowRect()
    await chooseListMode(app, { virtual: false, limit: 'vollständig' })
    await app.setWindowSize(800, size.height)
    try {
      await freshLaw(app, stvo)
      const before = await app.execute<string>(
        `const b = document.getElementById('${wide.id}').querySelector('[id^=before_table_]'); b.focus(); return b.id`,
      )
      await app.waitFor(`document.getElementById('${before}').nextElementSibling.getAttribute('tabindex') === '0'`)
      await app.keys(['Tab'])
      const box = await app.execute<{ role: string; name: string; scrolls: boolean }>(`const e = document.activeElement
        return { role: e.getAttribute('role'), name: e.getAttribute('aria-label'), scrolls: e.scrollWidth > e.clientWidth }`)
      expect(box).toEqual({ role: 'region', name: `Tabelle: ${heading(wide)}`, scrolls: true })
      for (let i = 0; i < 5; i++) await app.keys(['ArrowRight'])
      await app.waitFor('document.activeElement.scrollLeft > 0')
      await app.screenshot('reading-wide-table-narrow-window')
    } finally {
      await app.setWindowSize(size.width, size.height)
    }
  })
})
