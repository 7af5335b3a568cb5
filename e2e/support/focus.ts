// What the focus and dialog tests share: what has the focus, Tab to a control, the dialog's state.
import type { App } from './app'

/** What has the focus: its tag and its name, for messages. */
export const focused = (app: App) =>
  app.execute<string>(`const a = document.activeElement
    return a.tagName + ' "' + (a.getAttribute('aria-label') ?? a.textContent.trim().slice(0, 40)) + '"'`)

/** Presses Tab until the control named `name` (its label or its text) has the focus. */
export async function tabTo(app: App, name: string) {
  for (let i = 0; i < 60; i++) {
    await app.keys(['Tab'])
    if (await app.execute<boolean>(`return document.activeElement.getAttribute('aria-label') === arguments[0]
      || document.activeElement.textContent.trim() === arguments[0]`, name)) return
  }
  throw new Error(`Tab does not reach "${name}"`)
}

export const dialogOpen = (app: App) => app.waitFor('!!document.querySelector("[role=dialog] button")', 20_000)
export const dialogGone = (app: App) => app.waitFor('!document.querySelector("[role=dialog]")')

/** The contrast of the text of what `css` finds against the open dialog's panel. */
export const contrastOnPanel = (app: App, css: string) =>
  app.execute<number>(`
    const rgb = (c) => (c.match(/[\\d.]+/g) ?? []).map(Number)
    const lum = ([r, g, b]) => {
      const ch = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4 }
      return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b)
    }
    const fg = lum(rgb(getComputedStyle(document.querySelector(arguments[0])).color))
    const bg = lum(rgb(getComputedStyle(document.querySelector(arguments[1])).backgroundColor))
    return (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05)`, css, dialogPanel)

export const dialogPanel = '[role=dialog] [id^="headlessui-dialog-panel"]'

/** Dark colours as the switch sets them, without going through its states. */
export const darkMode = (app: App) =>
  app.execute('document.documentElement.classList.remove("light"); document.documentElement.classList.add("dark"); return 1')
