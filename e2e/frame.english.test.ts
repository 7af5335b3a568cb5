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
  })
})
