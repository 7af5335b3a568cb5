import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { parse } from 'yaml'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { goTo, startFrame } from './frame.support'
import { programWithDatabase } from './support/readingData'

const routes = [
  '/', '/laws', '/lawOverview', '/lawScope/europe', '/lawScope/germany', '/lawScope/nrw', '/lawScope/search',
  '/bookmarks', '/law/edit', '/history', '/settings', '/dashboard', '/imprint',
]

/** Every dotted key of the German catalogue, the full set of keys the interface asks for. */
function keys(tree: object, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([k, v]) => (typeof v === 'string' ? [prefix + k] : keys(v as object, `${prefix}${k}.`)))
}
const readCatalogue = (file: string) => parse(readFileSync(join(import.meta.dirname, '..', 'web', 'locales', file), 'utf8')) as Record<string, unknown>
const catalogue = readCatalogue('de-DE.yml')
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

// Every message of the English catalogue as a pattern (a placeholder stands for any text), but for
// those it keeps in German words.
const { wordsIn = {}, ...englishTree } = readCatalogue('en-US.yml') as { wordsIn?: Record<string, string> }
const english = keys(englishTree)
  .filter((key) => wordsIn[key] === undefined)
  .map((key) => key.split('.').reduce<unknown>((tree, k) => (tree as Record<string, unknown>)[k], englishTree) as string)
  .map((message) => new RegExp(message.split(/\{\w+\}/).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.+')))
// The frame's own English words, and the technical reason why the update host did not answer
// (this build's placeholder address never does).
const fixedEnglish = ['Quendal by', 'Light Mode', 'Dark Mode', 'Experimental', 'Debug']
const technical = /\(https:\/\/updates\.quendal\.invalid\/versions\.json\)$/

/** Each text shown or naming an element, with the language it is read in (its nearest `lang`). */
const textsWithLang = (app: App) =>
  app.execute<[string, string][]>(`
    const out = []
    const langOf = (el) => el.closest('[lang]')?.getAttribute('lang') ?? ''
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const el = n.parentElement
      if (el == null || el.closest('script, style') != null || !el.checkVisibility({ visibilityProperty: true })) continue
      out.push([n.textContent, langOf(el)])
    }
    for (const el of document.querySelectorAll('[aria-label], [title]'))
      if (el.checkVisibility({ visibilityProperty: true }))
        for (const a of ['aria-label', 'title']) if (el.hasAttribute(a)) out.push([el.getAttribute(a), langOf(el)])
    return out.map(([t, l]) => [t.trim(), l]).filter(([t]) => t !== '')`)

/** The language a text must be read in: English for a message of the English catalogue, else German. */
const expectedLang = (text: string) => (fixedEnglish.includes(text) || technical.test(text) || english.some((m) => m.test(text)) ? 'en' : 'de')

describe('an English system with a damaged settings file and a law whose index does not load', () => {
  let app: App
  let home = ''
  let dir = ''
  beforeAll(async () => {
    dir = programWithDatabase((db) => {
      db.prepare('UPDATE SubdivisionSearchIndex SET json_data = substr(json_data, 1, 100) WHERE law = (SELECT min(law) FROM SubdivisionSearchIndex)').run()
    })
    home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    mkdirSync(join(home, 'data', 'de.tarnwald.kelvo.quendal'), { recursive: true })
    writeFileSync(join(home, 'data', 'de.tarnwald.kelvo.quendal', 'settings.json'), '{"paginationLimit": "10')
    app = await startFrame({ home, binary: join(dir, 'quendal'), env: { LANG: 'en_US.UTF-8' } })
    await app.waitFor('document.documentElement.lang === "en"')
  })
  afterAll(async () => {
    await app?.quit()
    for (const d of [dir, home]) if (d) rmSync(d, { recursive: true, force: true })
  })

  it('reads every text in the language of the catalogue it came from, or of its own words', async () => {
    const [broken] = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    const wrong: Record<string, [string, string][]> = {}
    const check = async (where: string) => {
      const found = (await textsWithLang(app)).filter(([text, lang]) => lang !== expectedLang(text))
      if (found.length > 0) wrong[where] = found
    }
    const shown = async (predicate: string) => app.waitFor(predicate, 20_000)
    await shown('!!document.querySelector("#SettingsNotices p")')
    for (const route of ['/', '/laws', '/lawOverview', '/lawScope/germany', '/history', '/settings', '/imprint']) {
      await goTo(app, route)
      await check(route)
      await app.keys(['Control', 'h'])
      await check(`${route} with the help open`)
      await app.keys(['Control', 'h'])
    }
    // The database search, with hits and without.
    for (const query of ['Gesetz', 'qqqq']) {
      const field = await app.find('#NavigationSidebarSearch input')
      await app.click(field)
      await app.execute('document.querySelector("#NavigationSidebarSearch input").select(); return 1')
      await app.type(field, query)
      await app.keys(['Enter'])
      await shown('location.pathname === "/lawScope/search" && document.getElementById("searchStatus").textContent.trim() !== ""')
      await check(`the search for ${query}`)
    }
    // A law that cannot be searched, with its contents open.
    await goTo(app, `/law/${broken.id}`)
    await shown('!!document.getElementById("SecondaryNavSearchUnavailable") && !!document.getElementById("TableOfContentsButton")')
    await app.keys(['Control', 'i'])
    await shown('!!document.querySelector("#TableOfContents li")')
    await check('a law that cannot be searched')
    await app.keys(['Control', 'i'])
    expect(wrong).toEqual({})

    // the five texts that come from the English catalogue are there, and read in English
    const texts = await app.execute<string[]>(
      'return ["#SettingsNotices span[lang]", "#SettingsNotices button", "#SecondaryNavSearchUnavailable"].map((css) => document.querySelector(css).closest("[lang]").lang)',
    )
    expect(texts).toEqual(['en', 'en', 'en'])
    await goTo(app, '/')
    expect(await app.execute('return [...document.querySelectorAll("main [lang=en]")].map((e) => e.textContent).join(" ")')).toContain('This deletes the bookmarks')
    await goTo(app, '/laws')
    expect(await app.execute('return document.querySelector("main [lang=en]")?.textContent')).toBe('No collections of laws available')
  })
})

describe.each([
  ['fr_FR:en_GB', 'en'],
  ['fr_FR', 'de'],
])('a system whose languages are %s', (languages, locale) => {
  it(`gets the first language it has a catalogue for, else German: ${locale}`, async () => {
    const app = await startFrame({ env: { LANGUAGE: languages, LANG: 'fr_FR.UTF-8', LC_ALL: '' } })
    try {
      expect(await app.execute<string>('return document.documentElement.lang')).toBe(locale)
    } finally {
      await app.quit()
    }
  })
})
