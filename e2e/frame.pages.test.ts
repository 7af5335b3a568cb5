import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { goTo, settledScreenshot, startFrame } from './frame.support'

describe('theme and history', () => {
  let app: App
  beforeAll(async () => {
    app = await startFrame()
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('the history lists the visits of this run', async () => {
    await goTo(app, '/settings')
    await goTo(app, '/laws')
    await goTo(app, '/history')
    await app.waitFor('!!document.querySelector("#historyList a")')
    const links = await app.execute<string[]>('return [...document.querySelectorAll("#historyList a")].map((a) => a.textContent.trim())')
    expect(links).toEqual(['Chronik', 'Alle Gesetze', 'Einstellungen', 'Startseite'])
    expect(await app.execute<string>('return document.querySelector("#historyList h3").textContent')).toBe('Heute')
    expect(await app.execute<string>('return document.getElementById("SecondaryNavTitle").textContent')).toBe('Chronik')
  })

  it('the theme button switches to dark on its first press, and back', async () => {
    const button = () => app.find('#ThemeSettings')
    const label = () => app.execute<string>('return document.getElementById("ThemeSettings").getAttribute("aria-label")')
    // the desktop's scheme is light here: the button offers the other mode
    expect(await app.execute<boolean>('return document.documentElement.classList.contains("light")')).toBe(true)
    expect(await label()).toBe('Dark Mode')
    await app.click(await button())
    await app.waitFor('document.documentElement.classList.contains("dark")')
    expect(await label()).toBe('Light Mode')
    await app.click(await button())
    await app.waitFor('document.documentElement.classList.contains("light")')
    await app.click(await button())
    await app.waitFor('document.documentElement.classList.contains("dark")')
    await goTo(app, '/')
    await settledScreenshot(app, 'frame-dark')
  })
})
