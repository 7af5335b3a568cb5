import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { activeId, goTo, pathname, settledScreenshot, startFrame } from './frame.support'

describe('shortcuts with real key presses', () => {
  let app: App
  beforeAll(async () => {
    app = await startFrame()
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('Ctrl+G puts the caret into the database search', async () => {
    await app.keys(['Control', 'g'])
    await app.waitFor('document.activeElement?.closest("#NavigationSidebarSearch") && document.activeElement.tagName === "INPUT"')
  })

  it('Ctrl+N focuses the navigation region', async () => {
    await app.keys(['Control', 'n'])
    await app.waitFor('document.activeElement?.id === "NavigationSidebarNav"')
  })

  it('Ctrl+H opens the help panel and focuses it; again closes it', async () => {
    await app.keys(['Control', 'h'])
    await app.waitFor('document.activeElement?.id === "ShortcutHelp"')
    const label = () => app.execute<string>('return document.getElementById("ShortcutHelp").getAttribute("aria-label")')
    expect(await label()).toBe('Hilfemenü aktuell geöffnet')
    expect(await app.execute<number>('return document.querySelectorAll("#ShortcutHelp li").length')).toBe(6)
    await app.keys(['Control', 'h'])
    await app.waitFor('document.getElementById("ShortcutHelp").getAttribute("aria-label") === "Hilfemenü aktuell geschlossen"')
  })

  it('Ctrl+B goes back one page', async () => {
    await app.click(await app.find('button[aria-label="Einstellungen"]'))
    await app.waitFor('location.pathname === "/settings/"')
    expect(await activeId(app)).toBe('main')
    await app.keys(['Control', 'b'])
    await app.waitFor('location.pathname === "/"')
    expect(await pathname(app)).toBe('/')
  })
})

describe('a changed shortcut', () => {
  it('fires at once and survives a restart', async () => {
    let app = await startFrame()
    try {
      await goTo(app, '/settings')
      const field = await app.find('input[aria-label="Hotkey für Fokus Navigation setzen"]')
      await app.type(field, 'j')
      await app.waitFor('document.querySelector(\'input[aria-label="Hotkey für Fokus Navigation setzen"]\').placeholder === "j"')
      await app.keys(['Control', 'j'])
      await app.waitFor('document.activeElement?.id === "NavigationSidebarNav"')
      await settledScreenshot(app, 'settings-page')

      app = await app.restart()
      await app.waitFor('location.pathname === "/" && !!document.getElementById("NavigationSidebar")', 30_000)
      await app.keys(['Control', 'j'])
      await app.waitFor('document.activeElement?.id === "NavigationSidebarNav"')
      await app.execute('document.querySelector("main").focus()')
      await app.keys(['Control', 'n'])
      await new Promise((r) => setTimeout(r, 300))
      expect(await activeId(app)).toBe('main')
      const file = await app.invoke<number>('plugin:store|load', { path: 'hotkeys.json' })
      expect(await app.invoke('plugin:store|get', { rid: file, key: 'NavigationSidebarNavFocus' })).toEqual([
        { defaults: ['n'], keys: ['j'] },
        true,
      ])
    } finally {
      await app.quit()
    }
  })
})
