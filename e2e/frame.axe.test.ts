import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, sleep } from './support/app'
import { goTo, settledScreenshot, startFrame, startWithoutResourceDb } from './frame.support'

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')
const routes = [
  '/', '/laws', '/lawOverview', '/lawScope/europe', '/lawScope/germany', '/lawScope/nrw', '/lawScope/search',
  '/bookmarks', '/law/edit', '/history', '/settings', '/dashboard', '/imprint',
]
const sizes = [
  [1280, 720],
  [800, 600],
] as const

type Violation = { id: string; impact: string; nodes: string[] }

/**
 * Runs axe with the WCAG 2.1 A and AA rules, and the two that screen-reader users move by:
 * every part of the page in a landmark (`region`) and heading levels in order (`heading-order`).
 */
async function audit(app: App): Promise<Violation[]> {
  if (!(await app.execute<boolean>('return !!window.axe'))) await app.execute(`${axeSource}; return true`)
  return app.executeAsync<Violation[]>(`
    const result = await axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
      rules: { region: { enabled: true }, 'heading-order': { enabled: true } },
    })
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ')) }))`)
}

/**
 * Icons that axe does not look at: every visible glyph must stand out 3:1 from what lies behind
 * it (its nearest painted background). Answers the ones that do not, with their ratio.
 */
function weakIcons(app: App): Promise<string[]> {
  return app.execute<string[]>(`
    const rgb = (c) => (c.match(/[\\d.]+/g) ?? []).map(Number)
    const lum = ([r, g, b]) => {
      const ch = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4 }
      return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b)
    }
    const behind = (el) => {
      for (let e = el.parentElement; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor)
        if (c.length >= 3 && (c.length === 3 || c[3] > 0.5)) return c
      }
      return [255, 255, 255]
    }
    const out = []
    for (const icon of document.querySelectorAll('[class*="i-material-symbols-"]')) {
      const box = icon.getBoundingClientRect()
      if (box.width === 0 || icon.closest('[disabled]')) continue
      const fg = lum(rgb(getComputedStyle(icon).color)), bg = lum(behind(icon))
      const ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05)
      if (ratio < 3) out.push((icon.closest('[id]')?.id ?? '') + ' ' + [...icon.classList].find((c) => c.startsWith('i-')) + ' ' + ratio.toFixed(2))
    }
    return out`)
}

/** Uses the sidebar's switch: preference "light" shows "Dark Mode"; from "light" it sets "dark". */
async function setMode(app: App, mode: 'light' | 'dark') {
  const reached =
    mode === 'light'
      ? `document.getElementById('ThemeSettings').getAttribute('aria-label') === 'Dark Mode'`
      : `document.documentElement.classList.contains('dark')`
  for (let i = 0; i < 3 && !(await app.execute<boolean>(`return ${reached}`)); i++) await app.click(await app.find('#ThemeSettings'))
  await app.waitFor(reached)
}

/** Clicks what `css` finds once it stands in the middle of its scrolling parent, clear of the fixed buttons. */
async function press(app: App, css: string) {
  await app.execute('document.querySelector(arguments[0]).scrollIntoView({ block: "center" })', css)
  await app.click(await app.find(css))
}

/** Types into the field that `css` finds (an input, or the wrapper holding one). */
async function typeInto(app: App, css: string, text: string) {
  const field = (await app.findAll(`${css} input, ${css} textarea`))[0] ?? (await app.find(css))
  await app.click(field)
  await app.type(field, text)
}

/** Opens the list box of the page at `path`. */
async function openListbox(app: App, path: string) {
  await goTo(app, path)
  await press(app, 'main [aria-haspopup="listbox"]')
  await app.waitFor('!!document.querySelector("[role=listbox]")')
}

type State = [string, (app: App, lawPath: string) => Promise<void>, ((app: App) => Promise<unknown>)?]

/** Empties the shortcut fields again: an empty field brings back the default key. */
const clearShortcutFields = (app: App) =>
  app.execute(`for (const i of document.querySelectorAll('main li input')) { i.value = ''; i.dispatchEvent(new Event('input')) }`)

/** States beyond the plain routes: open list boxes, panels and dialogs, typed text in every field. */
const states: State[] = [
  ['database search with text', async (app) => {
    await goTo(app, '/')
    await typeInto(app, '#NavigationSidebarSearch', 'Gesetz')
  }],
  ['reset dialog', async (app) => {
    await goTo(app, '/')
    await press(app, 'main button[aria-label="Zurücksetzen"]')
    await app.waitFor('!!document.querySelector("[role=dialog]")')
  }, (app) => app.waitFor('!document.querySelector("[role=dialog]")')],
  ['page-size list box open', (app) => openListbox(app, '/settings')],
  ['shortcut fields with text', async (app) => {
    await goTo(app, '/settings')
    for (const field of await app.findAll('main li input')) await app.type(field, 'q')
  }, clearShortcutFields],
  // Without collections the box says so instead of opening.
  ['collection list box open', async (app) => {
    await goTo(app, '/laws')
    if (await app.execute<boolean>('return !!document.querySelector("main [aria-haspopup=listbox]")')) await openListbox(app, '/laws')
    else await app.waitFor('!!document.querySelector("main [role=group] > p")')
  }],
  ['feedback form with text', async (app) => {
    await goTo(app, '/')
    await app.click(await app.find('aside[aria-label="Feedback"] button'))
    await app.waitFor('!!document.getElementById("feedback-popover-panel")')
    for (const field of await app.findAll('#feedback-popover-panel input, #feedback-popover-panel textarea')) await app.type(field, 'Text')
  }],
  ['developer text area with text', async (app) => {
    await goTo(app, '/dashboard')
    await typeInto(app, 'main', '<P>Absatz</P>')
  }],
  ['help panel open on a law', async (app, lawPath) => {
    await goTo(app, lawPath)
    await app.keys(['Control', 'h'])
    await app.waitFor('document.activeElement?.id === "ShortcutHelp"')
  }, (app) => app.keys(['Control', 'h'])],
  ['table of contents open and law search with text', async (app, lawPath) => {
    await goTo(app, lawPath)
    await app.waitFor('!!document.getElementById("TableOfContentsButton")')
    await app.keys(['Control', 'i'])
    await app.waitFor('document.activeElement?.id === "TableOfContents"')
    await typeInto(app, '#SecondaryNavSearch', 'Gesetz')
  }, (app) => app.keys(['Control', 'i'])],
]

describe.each([
  ['German', {}],
  ['English', { LANG: 'en_US.UTF-8' }],
] as const)('accessibility of every route and state, %s', (language, env) => {
  let app: App
  let lawPath: string
  beforeAll(async () => {
    app = await startFrame({ env })
    await app.waitFor(`document.documentElement.lang === ${JSON.stringify(language === 'German' ? 'de' : 'en')}`)
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    lawPath = laws.length > 0 ? `/law/${laws[0].id}` : ''
  })
  afterAll(async () => {
    await app?.quit()
  })

  // English shows the same frame in other words: one window size is enough there.
  const checked = language === 'German' ? sizes : sizes.slice(0, 1)
  it.each(checked.flatMap(([w, h]) => (['light', 'dark'] as const).map((mode) => [w, h, mode] as const)))(
    'no WCAG 2.1 A/AA, region or heading-order violation and no faint icon at %ix%i, %s',
    async (width, height, mode) => {
      await app.setWindowSize(width, height)
      await setMode(app, mode)
      const found: Record<string, Violation[] | string[]> = {}
      const check = async (name: string) => {
        await sleep(300)
        // Colours measured mid-fade are no colours a user reads.
        await app.waitFor('document.getAnimations().every((a) => a.playState !== "running")')
        const violations = await audit(app)
        if (violations.length > 0) found[name] = violations
        const icons = await weakIcons(app)
        if (icons.length > 0) found[`${name}: icons under 3:1`] = icons
      }
      for (const route of lawPath ? [...routes, lawPath] : routes) {
        await goTo(app, route)
        await check(route)
      }
      for (const [name, open, undo] of states) {
        if (!lawPath && name.includes('law')) continue
        await open(app, lawPath)
        await check(name)
        // What the window shows at the states the issue names, to look at.
        if (language === 'German' && /list box open|help panel/.test(name)) {
          await settledScreenshot(app, `frame-${name.split(' ')[0]}-${width}x${height}-${mode}`)
        }
        await app.keys(['Escape'])
        await undo?.(app)
      }
      if (language === 'German') {
        await goTo(app, '/')
        await settledScreenshot(app, `frame-start-${width}x${height}-${mode}`)
      }
      expect(found).toEqual({})
    },
  )
})

describe('accessibility of the splash page', () => {
  let app: App
  beforeAll(async () => {
    app = await startWithoutResourceDb()
    await app.waitFor('document.getElementById("splashState")?.dataset.state === "failed"', 30_000)
  })
  afterAll(async () => {
    await app?.quit()
  })

  it.each(['light', 'dark'])('no WCAG 2.1 A/AA violations with the %s class', async (mode) => {
    await app.execute(`document.documentElement.classList.remove('light', 'dark'); document.documentElement.classList.add(arguments[0])`, mode)
    expect(await audit(app)).toEqual([])
  })
})
