// Where the focus goes and whether it can be seen, with real key presses: dialogs give it back,
// Tab never leaves it off screen, the script-focus ring follows the keyboard only, and the search
// results say what was found.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, sleep } from './support/app'
import { goTo, settledScreenshot, startFrame } from './frame.support'
import { contrastOnPanel, darkMode, dialogGone, dialogOpen, dialogPanel, focused, tabTo } from './support/focus'

const routes = ['/', '/settings', '/laws', '/lawOverview', '/lawScope/germany', '/bookmarks', '/history', '/dashboard', '/imprint']

/**
 * Whether the focused element lies on screen: inside the window and inside every box around it
 * that clips (up to a fixed one), give or take a few pixels (the side tabs sit on the edge). One
 * taller than what shows it must at least begin there.
 */
const focusOnScreen = (app: App) =>
  app.execute<boolean>(`
    const a = document.activeElement
    const r = a.getBoundingClientRect()
    let top = 0, bottom = innerHeight, left = 0, right = innerWidth
    for (let e = a; e.parentElement && getComputedStyle(e).position !== 'fixed'; ) {
      e = e.parentElement
      const s = getComputedStyle(e)
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue
      const c = e.getBoundingClientRect()
      top = Math.max(top, c.top); bottom = Math.min(bottom, c.bottom); left = Math.max(left, c.left); right = Math.min(right, c.right)
    }
    const slack = 4
    const inside = (from, to, lo, hi) => from >= lo - slack && (to - from > hi - lo ? from < hi : to <= hi + slack)
    return inside(r.top, r.bottom, top, bottom) && inside(r.left, r.right, left, right)`)

/** Presses Tab from the main region until the focus comes round again; answers the stops off screen. */
async function tabRound(app: App, maxStops = 120): Promise<string[]> {
  await app.execute('document.querySelector("main").scrollTop = 0; document.querySelector("main").focus()')
  const off: string[] = []
  let first = ''
  for (let i = 0; i < maxStops; i++) {
    await app.keys(['Tab'])
    const name = await focused(app)
    if (name === first) break
    first ||= name
    if (!(await focusOnScreen(app))) off.push(name)
  }
  return off
}

describe('focus with real key presses', () => {
  let app: App
  beforeAll(async () => {
    app = await startFrame()
    await app.setWindowSize(1280, 720)
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('keeps every stop of the Tab key on screen, on every page', async () => {
    const off: Record<string, string[]> = {}
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    for (const route of [...routes, ...laws.map((law) => `/law/${law.id}`)]) {
      await goTo(app, route)
      const stops = await tabRound(app)
      if (stops.length > 0) off[route] = stops
    }
    expect(off).toEqual({})
    // The last shortcut field lies below the window's edge until the page scrolls to it.
    await goTo(app, '/settings')
    await app.execute('document.querySelector("main").focus()')
    await tabTo(app, 'Hotkey für Hilfe öffnen setzen')
    expect(await focusOnScreen(app)).toBe(true)
    await settledScreenshot(app, 'focus-settings-last-field')
  })

  it.each([
    ['Escape', ['Escape']],
    ['Ctrl+Escape', ['Control', 'Escape']],
    ['Enter on "Abbrechen"', ['Enter']],
  ])('the reset dialog gives the focus back to its button when closed by %s', async (_, chord) => {
    await goTo(app, '/')
    await app.execute('document.querySelector("main").focus()')
    await tabTo(app, 'Zurücksetzen')
    await app.keys(['Enter'])
    await dialogOpen(app)
    await app.waitFor('document.activeElement.textContent.trim() === "Abbrechen"')
    await app.keys(chord)
    await dialogGone(app)
    expect(await focused(app)).toBe('BUTTON "Zurücksetzen"')
  })

  it.each([
    ['the feedback popover', '/', 'Feedback geben', '#feedback-popover-panel'],
    ['the page-size list box', '/settings', '50', '[role=listbox]'],
  ])('%s gives the focus back to its button on Escape', async (_, route, button, popup) => {
    await goTo(app, route)
    await app.execute('document.querySelector("main").focus()')
    await tabTo(app, button)
    const opener = await focused(app)
    await app.keys(['Enter'])
    await app.waitFor(`!!document.querySelector(${JSON.stringify(popup)})`)
    await app.keys(['Escape'])
    await app.waitFor(`!document.querySelector(${JSON.stringify(popup)})`)
    expect(await focused(app)).toBe(opener)
  })

  it('shows the reset dialog dark in the dark mode', async () => {
    await goTo(app, '/')
    await darkMode(app)
    try {
      await app.execute('document.querySelector("main").focus()')
      await tabTo(app, 'Zurücksetzen')
      await app.keys(['Enter'])
      await dialogOpen(app)
      expect(await app.execute<string>('return getComputedStyle(document.querySelector(arguments[0])).backgroundColor', dialogPanel))
        .toBe('rgb(39, 39, 42)')
      expect(await contrastOnPanel(app, `${dialogPanel} p`)).toBeGreaterThanOrEqual(4.5)
      await settledScreenshot(app, 'reset-dialog-dark')
      await app.keys(['Escape'])
      await dialogGone(app)
    } finally {
      await app.execute('document.documentElement.classList.replace("dark", "light"); return 1')
    }
  })

  it('draws the script-focus ring after a key press, not after a click', async () => {
    const mainOutline = () => app.execute<string>(`
      const m = document.querySelector('main')
      return (document.activeElement === m ? 'focused ' : 'not focused ') + getComputedStyle(m).outlineStyle`)
    await goTo(app, '/')
    await app.click(await app.find('button[aria-label="Einstellungen"]'))
    await app.waitFor('location.pathname.startsWith("/settings")')
    await sleep(200)
    expect(await mainOutline()).toBe('focused none')
    await settledScreenshot(app, 'focus-after-click')
    // A shortcut after the click is the keyboard again.
    await app.keys(['Control', 'b'])
    await app.waitFor('location.pathname === "/"')
    await sleep(200)
    expect(await mainOutline()).toBe('focused solid')
    // A key that moves no focus changes nothing.
    await app.click(await app.find('button[aria-label="Einstellungen"]'))
    await app.waitFor('location.pathname.startsWith("/settings")')
    await app.keys(['PageDown'])
    await sleep(200)
    expect(await mainOutline()).toBe('focused none')
  })

  it('says how many laws the database search found, in a polite live region', async () => {
    const search = async (text: string) => {
      await goTo(app, '/')
      await app.keys(['Control', 'g'])
      await app.waitFor('document.activeElement?.closest("#NavigationSidebarSearch") && document.activeElement.tagName === "INPUT"')
      await app.type(await app.find('#NavigationSidebarSearch input'), text)
      await app.keys(['Enter'])
      await app.waitFor('location.pathname.startsWith("/lawScope/search") && document.getElementById("searchStatus")?.textContent.trim() !== ""')
      return app.execute<string>('return document.getElementById("searchStatus").textContent.trim()')
    }
    expect(await search('zzqqxx')).toBe('Keine Gesetze gefunden')
    await settledScreenshot(app, 'search-none')
    expect(await app.execute<boolean>('return !document.getElementById("lawInfoList")')).toBe(true)
    expect(await app.execute<string>('return document.getElementById("searchStatus").getAttribute("role")')).toBe('status')
    const entries = async () => app.execute<number>('return document.querySelectorAll("#lawInfoList li[id]").length')
    const found = await search('Gesetz')
    expect(found).toMatch(/^(Mindestens )?\d+ Gesetze? gefunden$/)
    expect(Number(found.match(/\d+/)![0])).toBeGreaterThanOrEqual(await entries())
  })
})
