import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { parse } from 'yaml'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { goTo, startFrame } from './frame.support'

const routes = [
  '/', '/laws', '/lawOverview', '/lawScope/europe', '/lawScope/germany', '/lawScope/nrw', '/lawScope/search',
  '/bookmarks', '/law/edit', '/history', '/settings', '/dashboard', '/imprint',
]

/** Every dotted key of the German catalogue, the full set of keys the interface asks for. */
function keys(tree: object, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([k, v]) => (typeof v === 'string' ? [prefix + k] : keys(v as object, `${prefix}${k}.`)))
}
const catalogue = parse(readFileSync(join(import.meta.dirname, '..', 'web', 'locales', 'de-DE.yml'), 'utf8')) as object
// Route names and key paths, and the group names under which keys are asked for by prefix.
const catalogueKeys = [...keys(catalogue), 'shortcuts', 'historyPage', 'indexPage', 'feedback', 'splashscreen']

/** Texts a user meets on the page: text nodes, accessible names, placeholders and titles. */
const shownTexts = (app: App) =>
  app.execute<string[]>(`
    const out = []
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
    for (let n = walk.nextNode(); n; n = walk.nextNode()) if (n.parentElement?.closest('script, style') == null) out.push(n.textContent)
    for (const el of document.querySelectorAll('[aria-label], [placeholder], [title]'))
      for (const a of ['aria-label', 'placeholder', 'title']) if (el.hasAttribute(a)) out.push(el.getAttribute(a))
    return out.map((t) => t.trim()).filter((t) => t !== '')`)

/** The language each element that `css` finds is read in: that of its nearest `lang`. */
const langsOf = (app: App, css: string) =>
  app.execute<string[]>('return [...document.querySelectorAll(arguments[0])].map((e) => e.closest("[lang]")?.getAttribute("lang") ?? "")', css)
const only = (langs: string[]) => [...new Set(langs)]

describe('an English system', () => {
  let app: App
  beforeAll(async () => {
    app = await startFrame({ env: { LANG: 'en_US.UTF-8' } })
    await app.waitFor('document.documentElement.lang === "en"')
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('shows no catalogue key on any route: what English lacks is shown in German', async () => {
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    const found: Record<string, string[]> = {}
    // Twice round, so that the history and the sidebar list visits of every route.
    for (const route of [...routes, ...(laws[0] ? [`/law/${laws[0].id}`] : []), ...routes]) {
      await goTo(app, route)
      await app.keys(['Control', 'h'])
      const texts = await shownTexts(app)
      await app.keys(['Control', 'h'])
      const keysShown = texts.filter((t) => catalogueKeys.some((k) => t === k || (k.includes('.') && t.includes(k))))
      if (keysShown.length > 0) found[route] = keysShown
    }
    expect(found).toEqual({})
    await goTo(app, '/history')
    expect(await app.execute<string>('return document.querySelector("#historyList h3").textContent')).toBe('Heute')
    await goTo(app, '/')
    expect(await app.execute<string>('return document.querySelector("main h2").textContent')).toBe('Wilkommen bei der Quendalia')
  })

  it('reads a law opened by keys in German, the English welcome in English, and German fallbacks in German', async () => {
    await goTo(app, '/')
    expect(await langsOf(app, 'main p')).toContain('en')
    // the German frame's own words around the English welcome
    expect(only(await langsOf(app, '#NavigationSidebar h2, main button'))).toEqual(['de'])

    await goTo(app, '/laws')
    await app.waitFor('!!document.querySelector("#lawInfoList ul a")')
    await app.keys(['Meta', 'l'])
    await app.waitFor('document.activeElement?.id === "lawInfoList"')
    for (let i = 0; i < 5 && !(await app.execute<boolean>('return document.activeElement?.matches("#lawInfoList ul a")')); i++) await app.keys(['Tab'])
    await app.keys(['Enter'])
    await app.waitFor('location.pathname.startsWith("/law/") && !!document.querySelector("#LawTextList li")', 20_000)
    await app.keys(['Control', 'i'])
    await app.waitFor('!!document.querySelector("#TableOfContents li")')
    const law = await langsOf(app, '#LawTextList h3, #LawTextList li, #LawTextList li *, #TableOfContents li, #SecondaryNavTitle')
    expect(law.length).toBeGreaterThan(3)
    expect(only(law)).toEqual(['de'])
    await app.keys(['Control', 'i'])

    // The history: a law's abbreviation and the headings the English catalogue lacks are German,
    // a page the English catalogue names is English.
    await goTo(app, '/lawScope/germany')
    await goTo(app, '/history')
    await app.waitFor('!!document.querySelector("#historyList a")')
    const entries = await app.execute<[string, string][]>(
      'return [...document.querySelectorAll("#historyList h3, #historyList a")].map((e) => [e.textContent.trim(), e.closest("[lang]").getAttribute("lang")])',
    )
    expect(entries).toContainEqual(['Heute', 'de'])
    expect(entries).toContainEqual(['German Laws', 'en'])
    expect(entries.filter(([, lang]) => lang === 'de').length).toBeGreaterThan(1)
  })

  it('exposes the law lists, the history, the table of contents and the other lists as lists', async () => {
    // WebKit gives a list drawn without markers the role of a plain group.
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    const roles: Record<string, string[]> = {}
    for (const route of ['/laws', '/history', '/settings', `/law/${laws[0].id}`]) {
      await goTo(app, route)
      if (route.startsWith('/law/')) {
        await app.waitFor('!!document.getElementById("TableOfContentsButton")')
        await app.keys(['Control', 'i'])
        await app.waitFor('!!document.querySelector("#TableOfContents li")')
      }
      await app.waitFor('!!document.querySelector("main li")')
      await app.execute(`for (const l of document.querySelectorAll('ul, ol')) l.toggleAttribute('data-e2e-list', l.getClientRects().length > 0); return 1`)
      const lists = await app.findAll('[data-e2e-list], [data-e2e-list] > li')
      roles[route] = [...new Set(await Promise.all(lists.map((l) => app.computedRole(l))))].sort()
      if (route.startsWith('/law/')) await app.keys(['Control', 'i'])
    }
    expect(roles).toEqual(Object.fromEntries(Object.keys(roles).map((r) => [r, ['list', 'listitem']])))
  })
})

describe.each([['C'], ['POSIX']])('a system with the %s locale', (locale) => {
  let app: App
  beforeAll(async () => {
    app = await startFrame({ env: { LANG: locale, LANGUAGE: '', LC_ALL: '' } })
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('gets German', async () => {
    await app.waitFor('sessionStorage.getItem("i18n_cookie") !== null')
    expect(await app.execute<string>('return document.documentElement.lang')).toBe('de')
    expect(await app.execute<string>('return document.querySelector("main h2").textContent')).toBe('Willkommen bei der Quendalia')
    // the English words of the German frame
    expect(await langsOf(app, '#ThemeSettings')).toEqual(['en'])
  })
})
