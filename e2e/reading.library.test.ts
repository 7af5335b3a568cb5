import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import Database from 'better-sqlite3'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, buildDir, startApp } from './support/app'
import { axeViolations, goTo, waitForStart } from './support/reading'
import { readLaws } from './support/readingData'

const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')
// Any law of the shipped database with an abbreviation will do.
const law = readLaws().find((l) => /^[\w-]+$/.test(l.abbr))!

const bookmarkButton = (abbr: string, set: boolean) =>
  `button[aria-label="${abbr}: ${set ? 'Lesezeichen gesetzt' : 'ohne Lesezeichen'}"]`

describe('bookmarks in the window', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('sets a bookmark in the library and finds it in the sidebar and on the bookmark page', async () => {
    await goTo(app, '/laws')
    await app.waitFor(`!!document.querySelector('${bookmarkButton(law.abbr, false)}')`)
    expect(await axeViolations(app, axe)).toEqual([])
    await app.click(await app.find(bookmarkButton(law.abbr, false)))
    await app.waitFor(`!!document.querySelector('${bookmarkButton(law.abbr, true)}')`)
    await app.waitFor(`[...document.querySelectorAll('#NavigationSidebarNav a')].some((a) => a.getAttribute('href') === '/law/${law.id}' && a.textContent.trim() === '${law.abbr}')`)
    await goTo(app, '/bookmarks')
    await app.waitFor(`!!document.getElementById('link_${law.abbr}')`)
    expect(await app.execute('return document.querySelectorAll("#lawInfoList li[id]").length')).toBe(1)
    expect(await axeViolations(app, axe)).toEqual([])
    await app.click(await app.find(bookmarkButton(law.abbr, true)))
    await app.waitFor(`!document.getElementById('link_${law.abbr}')`)
    await app.waitFor(`![...document.querySelectorAll('#NavigationSidebarNav a')].some((a) => a.getAttribute('href') === '/law/${law.id}')`)
  })
})

describe('database search from the sidebar', () => {
  // A copy of the program with 120 more laws, so that the results span three pages of 50.
  const dir = mkdtempSync(join(tmpdir(), 'quendal-search-'))
  let app: App
  beforeAll(async () => {
    mkdirSync(join(dir, 'resources'))
    copyFileSync(join(buildDir(), 'quendal'), join(dir, 'quendal'))
    copyFileSync(join(buildDir(), 'resources', 'default.sqlite'), join(dir, 'resources', 'default.sqlite'))
    const db = new Database(join(dir, 'resources', 'default.sqlite'))
    const insert = db.prepare("INSERT INTO Law (id, title, abbr, published, footnote) VALUES (?, ?, ?, '', '')")
    for (let i = 1; i <= 120; i++) insert.run(1000 + i, `Probegesetz ${i}`, `PG${String(i).padStart(3, '0')}`)
    db.close()
    process.env.QUENDAL_BUILD_DIR_SAVED = process.env.QUENDAL_BUILD_DIR
    process.env.QUENDAL_BUILD_DIR = dir
    app = await startApp()
    process.env.QUENDAL_BUILD_DIR = process.env.QUENDAL_BUILD_DIR_SAVED
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
    rmSync(dir, { recursive: true, force: true })
  })

  const shown = () => app.execute<string[]>('return [...document.querySelectorAll("#lawInfoList a[id^=link_]")].map((a) => a.id.slice(5))')
  const button = (text: string) => app.execute<boolean>(
    `return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '${text}' && !b.closest('#SecondaryNav'))?.disabled`)
  const press = async (text: string) => {
    await app.execute(`document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target'));
      [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '${text}' && !b.closest('#SecondaryNav')).setAttribute('data-e2e-target', '')`)
    await app.click(await app.find('[data-e2e-target]'))
  }
  const pg = (n: number) => `PG${String(n).padStart(3, '0')}`

  it('pages through the results of a search typed into the sidebar', async () => {
    const field = await app.find('#NavigationSidebarSearch input')
    await app.click(field)
    await app.type(field, 'Probegesetz')
    await app.keys(['Enter'])
    await app.waitFor('location.pathname === "/lawScope/search" && document.querySelectorAll("#lawInfoList a[id^=link_]").length === 50')
    expect((await shown())[0]).toBe(pg(1))
    expect(await button('Zurück')).toBe(true)
    await app.waitFor(`[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Weiter' && !b.disabled)`)
    expect(await axeViolations(app, axe)).toEqual([])

    await press('Weiter')
    await app.waitFor(`document.querySelector('#lawInfoList a[id^=link_]')?.id === 'link_${pg(51)}'`)
    // Results 101 to 120 arrive with the answer to this page's request.
    await app.waitFor(`[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Weiter' && !b.disabled)`)
    expect(await shown()).toHaveLength(50)

    await press('Weiter')
    await app.waitFor(`document.querySelector('#lawInfoList a[id^=link_]')?.id === 'link_${pg(101)}'`)
    expect(await shown()).toHaveLength(20)
    expect(await button('Weiter')).toBe(true)
    expect(await button('Zurück')).toBe(false)
    await press('Zurück')
    await app.waitFor(`document.querySelector('#lawInfoList a[id^=link_]')?.id === 'link_${pg(51)}'`)
  })
})
