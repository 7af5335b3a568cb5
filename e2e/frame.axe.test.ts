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

/** In-page helpers: a colour's channels, its relative luminance, the contrast of two, and the nearest painted background behind an element. */
const colourHelpers = `
  const rgb = (c) => (c.match(/[\\d.]+/g) ?? []).map(Number)
  const lum = ([r, g, b]) => {
    const ch = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4 }
    return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b)
  }
  const contrast = (a, b) => { const [x, y] = [lum(a), lum(b)]; return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05) }
  const painted = (c) => c.length >= 3 && (c.length === 3 || c[3] > 0.5)
  const behind = (el) => {
    for (let e = el.parentElement; e; e = e.parentElement) {
      const c = rgb(getComputedStyle(e).backgroundColor)
      if (painted(c)) return c
    }
    return [255, 255, 255]
  }`

/**
 * Icons that axe does not look at: every visible glyph must stand out 3:1 from what lies behind
 * it (its nearest painted background). Answers the ones that do not, with their ratio.
 */
function weakIcons(app: App): Promise<string[]> {
  return app.execute<string[]>(`${colourHelpers}
    const out = []
    for (const icon of document.querySelectorAll('[class*="i-material-symbols-"]')) {
      const box = icon.getBoundingClientRect()
      if (box.width === 0 || icon.closest('[disabled]')) continue
      const ratio = contrast(rgb(getComputedStyle(icon).color), behind(icon))
      if (ratio < 3) out.push((icon.closest('[id]')?.id ?? '') + ' ' + [...icon.classList].find((c) => c.startsWith('i-')) + ' ' + ratio.toFixed(2))
    }
    return out`)
}

/**
 * The placeholder colour of a field, from the rules that apply: this webview answers
 * getComputedStyle(field, '::placeholder') with the field's own style. The winning rule is the
 * last matching one of the highest cascade layer (unlayered rules above all layers).
 */
const placeholderColour = `
  const layers = ['theme', 'base', 'components', 'utilities']
  const rules = []
  const topLevel = (selector) => {
    const parts = []; let depth = 0, from = 0
    for (let i = 0; i < selector.length; i++) {
      if (selector[i] === '(') depth++
      else if (selector[i] === ')') depth--
      else if (selector[i] === ',' && depth === 0) { parts.push(selector.slice(from, i)); from = i + 1 }
    }
    return [...parts, selector.slice(from)]
  }
  const collect = (list, rank) => {
    for (const r of list) {
      if (r instanceof CSSLayerBlockRule) collect(r.cssRules, layers.indexOf(r.name))
      else if (r instanceof CSSMediaRule) { if (matchMedia(r.conditionText).matches) collect(r.cssRules, rank) }
      else if (r instanceof CSSSupportsRule) { if (CSS.supports(r.conditionText)) collect(r.cssRules, rank) }
      else if (r instanceof CSSStyleRule && r.selectorText.includes('::placeholder') && r.style.color) rules.push({ r, rank })
    }
  }
  for (const sheet of document.styleSheets) collect(sheet.cssRules, layers.length)
  const placeholderOf = (field) => {
    let best = null
    for (const rule of rules) {
      const hit = topLevel(rule.r.selectorText).some((sel) => {
        try { return field.matches(sel.replace(/::placeholder/g, '').trim() || '*') } catch { return false }
      })
      if (hit && (!best || rule.rank >= best.rank)) best = rule
    }
    if (!best) return null
    const probe = document.createElement('span')
    probe.style.color = best.r.style.color
    field.parentElement.append(probe)
    const colour = rgb(getComputedStyle(probe).color)
    probe.remove()
    return colour
  }`

/**
 * Text fields as the styles that apply draw them, which axe does not see in this webview: the
 * placeholder must read 4.5:1 on the field, and the field's edge (its border, or its own
 * background) must stand out 3:1 from what is around it. Answers the fields that fail.
 */
function faintFields(app: App): Promise<string[]> {
  return app.execute<string[]>(`${colourHelpers}${placeholderColour}
    const out = []
    for (const field of document.querySelectorAll('input:not([type=checkbox]):not([type=radio]):not([type=hidden]), textarea')) {
      const box = field.getBoundingClientRect()
      if (box.width === 0 || field.disabled) continue
      const style = getComputedStyle(field)
      const around = behind(field)
      const own = rgb(style.backgroundColor)
      const fill = painted(own) ? own : around
      const name = (field.getAttribute('aria-label') ?? field.id) || field.placeholder
      const border = style.borderTopStyle !== 'none' && parseFloat(style.borderTopWidth) >= 1 ? contrast(rgb(style.borderTopColor), around) : 1
      const edge = Math.max(border, contrast(fill, around))
      if (edge < 3) out.push(name + ': edge ' + edge.toFixed(2))
      if (field.placeholder) {
        const colour = placeholderOf(field)
        const ratio = colour ? contrast(colour, fill) : 0
        if (ratio < 4.5) out.push(name + ': placeholder ' + (colour ? ratio.toFixed(2) : 'colour not found'))
      }
    }
    return out`)
}

/** Uses the sidebar's switch, which offers the other mode: "Dark Mode" while the page is light. */
async function setMode(app: App, mode: 'light' | 'dark') {
  const reached =
    mode === 'light'
      ? `document.getElementById('ThemeSettings').getAttribute('aria-label') === 'Dark Mode'`
      : `document.documentElement.classList.contains('dark')`
  // By key: with the page scaled by the desktop's text size, the driver's clicks miss.
  for (let i = 0; i < 3 && !(await app.execute<boolean>(`return ${reached}`)); i++) {
    await app.execute('document.getElementById("ThemeSettings").focus()')
    await app.keys(['Enter'])
  }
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

/** Opens the list box of the page at `path`; a page that says there is nothing to choose is checked as it stands. */
async function openListbox(app: App, path: string) {
  await goTo(app, path)
  if (!(await app.execute<boolean>(`return !!document.querySelector('main [aria-haspopup="listbox"]')`))) return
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
    'no WCAG 2.1 A/AA, region or heading-order violation and no faint icon or field at %ix%i, %s',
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
        const fields = await faintFields(app)
        if (fields.length > 0) found[`${name}: faint fields`] = fields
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

/** Boxes whose content is wider than they are, and by how much: the page, scrolling boxes, clipping boxes. */
const overflowing = (app: App) =>
  app.execute<string[]>(`
    const out = []
    const page = document.scrollingElement
    if (page.scrollWidth > innerWidth) out.push('page +' + (page.scrollWidth - innerWidth))
    for (const el of document.querySelectorAll('body *')) {
      const s = getComputedStyle(el)
      // visible overflow shows in the box around it; an ellipsis is a cut the design makes
      if (s.overflowX === 'visible' || s.textOverflow === 'ellipsis' || el.clientWidth <= 1) continue
      if (el.scrollWidth > el.clientWidth + 1) out.push((el.id || el.tagName + '.' + [...el.classList].slice(0, 3).join('.')) + ' +' + (el.scrollWidth - el.clientWidth))
    }
    return out`)

describe('at 200 % text in an 800×600 window', () => {
  let app: App
  let lawPath: string
  beforeAll(async () => {
    // The desktop's text size as GTK reports it: the screen's resolution, which GNOME's text
    // scaling sets through Xft/DPI and GDK_DPI_SCALE multiplies. WebKit scales the page by it.
    app = await startFrame({ env: { GDK_DPI_SCALE: '2' } })
    await app.setWindowSize(800, 600)
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    lawPath = laws.length > 0 ? `/law/${laws[0].id}` : ''
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('shows the text twice as large, and no route is wider than the window', async () => {
    // Twice the size: the page is laid out in half as many CSS pixels as the window has.
    expect(await app.execute<number>('return Math.round(100 * window.outerWidth / innerWidth)')).toBe(200)
    const found: Record<string, string[]> = {}
    for (const route of lawPath ? [...routes, lawPath] : routes) {
      await goTo(app, route)
      await sleep(200)
      const wide = await overflowing(app)
      if (wide.length > 0) found[route] = wide
    }
    // The feedback panel stands above its button; it must fit the window and scroll inside it.
    await app.execute(`document.querySelector('aside[aria-label="Feedback"] button').focus()`)
    await app.keys(['Enter'])
    await app.waitFor('!!document.getElementById("feedback-popover-panel")')
    const top = await app.execute<number>('return document.getElementById("feedback-popover-panel").getBoundingClientRect().top')
    if (top < 0) found['feedback panel'] = [`above the window by ${-top}`]
    await app.keys(['Escape'])
    for (const mode of ['light', 'dark'] as const) {
      await setMode(app, mode)
      await goTo(app, '/settings')
      await settledScreenshot(app, `frame-settings-200-${mode}`)
    }
    expect(found).toEqual({})
  })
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
