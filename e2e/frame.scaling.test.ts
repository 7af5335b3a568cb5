import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { goTo, settledScreenshot, startFrame } from './frame.support'

/**
 * Where the focused element is not whole on screen: outside the window, or covered at its centre
 * by something else (a fixed tab or button).
 */
const focusHidden = (app: App) =>
  app.execute<string | null>(`
    const el = document.activeElement
    const r = el.getBoundingClientRect()
    const name = (el.id || el.tagName) + ' "' + el.textContent.trim().slice(0, 30) + '"'
    if (r.top < 0 || r.left < 0 || r.bottom > innerHeight + 0.5 || r.right > innerWidth + 0.5) return name + ' outside the window'
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)
    return top && !el.contains(top) ? name + ' under ' + (top.closest('[id]')?.id || top.tagName) : null`)

/** Where a box is not inside the window. */
const outside = (app: App, css: string) =>
  app.execute<string | null>(`
    const r = document.querySelector(arguments[0]).getBoundingClientRect()
    const out = Math.max(-r.top, -r.left, r.bottom - innerHeight, r.right - innerWidth)
    return out > 0.5 ? arguments[0] + ' out of the window by ' + Math.round(out) + ' px' : null`, css)

/** Words of the start page's cards split over two lines. */
const brokenWords = (app: App) =>
  app.execute<string[]>(`
    const out = []
    const walk = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT)
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      // a technical reason (an address) may break anywhere
      if (n.parentElement.closest('[lang=en]')) continue
      for (const m of n.textContent.matchAll(/[\\p{L}\\p{N}]+/gu)) {
        const r = document.createRange()
        r.setStart(n, m.index)
        r.setEnd(n, m.index + m[0].length)
        if (new Set([...r.getClientRects()].filter((q) => q.width > 0).map((q) => Math.round(q.top))).size > 1) out.push(m[0])
      }
    }
    return out`)

const toggleSidebar = (app: App) => app.execute('document.querySelector("#NavigationSidebar button").click(); return 1')

// The desktop's text size at 200 %: the page is laid out in half the window's pixels.
describe.each([
  { width: 1280, height: 720 },
  { width: 800, height: 600 },
])('at 200 percent text in a $width×$height window', ({ width, height }) => {
  let app: App
  let law = ''
  beforeAll(async () => {
    app = await startFrame({ env: { GDK_DPI_SCALE: '2' } })
    await app.setWindowSize(width, height)
    const [first] = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    law = `/law/${first.id}`
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('shows every table-of-contents entry reached by Tab inside the window and uncovered', async () => {
    await goTo(app, law)
    await app.waitFor('!!document.getElementById("TableOfContentsButton")', 20_000)
    await app.keys(['Control', 'i'])
    await app.waitFor('!!document.querySelector("#TableOfContents li")')
    await settledScreenshot(app, `scaling-toc-${width}`)
    const hidden: string[] = []
    let entries = 0
    for (let i = 0; i < 40; i++) {
      await app.keys(['Tab'])
      const at = await app.execute<string>('const a = document.activeElement; return a.closest("#TableOfContents ul") ? "entry" : a.closest("#TableOfContents") ? "tab" : "out"')
      if (at === 'out') break
      if (at === 'tab') continue
      entries++
      const where = await focusHidden(app)
      if (where) hidden.push(where)
      // the first part opened, so that the walk meets entries inside it too
      if (entries === 1) await app.keys(['Enter'])
    }
    await app.keys(['Control', 'i'])
    expect(entries).toBeGreaterThanOrEqual(8)
    expect(hidden).toEqual([])
  })

  it('shows the whole help panel inside the window, above the feedback button', async () => {
    await goTo(app, law)
    await app.keys(['Control', 'h'])
    await app.waitFor('!!document.querySelector("#ShortcutHelp ol")')
    await settledScreenshot(app, `scaling-help-${width}`)
    const cut = [
      await outside(app, '#ShortcutHelp'),
      ...(await app.execute<string[]>(`
        const feedback = document.querySelector('aside[aria-label="Feedback"] button').getBoundingClientRect()
        return [...document.querySelectorAll('#ShortcutHelp li')].flatMap((li) => {
          const r = li.getBoundingClientRect()
          const list = li.closest('ol').getBoundingClientRect()
          if (r.top < list.top - 0.5 || r.bottom > list.bottom + 0.5) return [li.textContent + ' cut off']
          return r.bottom > feedback.top && r.right > feedback.left ? [li.textContent + ' under the feedback button'] : []
        })`)),
    ].filter((c) => c !== null)
    await app.keys(['Control', 'h'])
    expect(cut).toEqual([])
  })

  it.each([
    ['collapsed', false],
    ['expanded by hand', true],
  ])('keeps the top bar inside the window, its title readable, with the sidebar %s', async (_, expand) => {
    if (expand) await toggleSidebar(app)
    try {
      for (const route of [law, '/laws']) {
        await goTo(app, route)
        await app.waitFor('!!document.querySelector("#SecondaryNavSearch input")', 20_000)
        expect(await outside(app, '#SecondaryNav')).toBeNull()
        expect(await outside(app, '#SecondaryNavSearch')).toBeNull()
        if (route === law) {
          // a few words of the title, not an ellipsis alone
          expect(await app.execute<number>('return document.getElementById("SecondaryNavTitle").clientWidth')).toBeGreaterThanOrEqual(96)
          await settledScreenshot(app, `scaling-topbar-${width}${expand ? '-sidebar' : ''}`)
        }
        await app.execute('document.getElementById("SecondaryNavBackButton").focus(); return 1')
        for (let i = 0; i < 2; i++) {
          await app.keys(['Tab'])
          expect(await focusHidden(app)).toBeNull()
        }
      }
    } finally {
      if (expand) await toggleSidebar(app)
    }
  })

  it('breaks no word of the start page in the middle', async () => {
    await goTo(app, '/')
    await settledScreenshot(app, `scaling-start-${width}`)
    expect(await brokenWords(app)).toEqual([])
  })
})

describe('at the usual text size in an 800×600 window', () => {
  it('breaks no word of the start page in the middle', async () => {
    const app = await startFrame()
    try {
      await app.setWindowSize(800, 600)
      await goTo(app, '/')
      expect(await brokenWords(app)).toEqual([])
    } finally {
      await app.quit()
    }
  })
})
