import { readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, startApp } from './support/app'
import { activeId, axeViolations, chooseListMode, clickText, followTocEntry, goTo, sleep, tocText, waitForStart } from './support/reading'
import { heading, isTocLeaf, lawByAbbr, parentChain, programWithDatabase, readLaws, stripTags, type SubdivisionRow } from './support/readingData'

const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

// The smallest law with a table and more than one page of 25 (the court fees act in the
// database built from the official test laws); the builder's own sample laws are too short.
const laws = readLaws()
const gkg = laws
  .filter((l) => l.subdivisions.length > 30 && l.subdivisions.some((s) => s.content.includes('<table')))
  .sort((a, b) => a.subdivisions.length - b.subdivisions.length)[0]
if (!gkg) console.warn('reading tests skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')
const rows = gkg?.subdivisions ?? []
const tableRows = (content: string) => (content.match(/<row[\s>]/g) ?? []).length
// The law that opens on the largest table (the criminal code's overview).
const bigTable = [...laws].sort((a, b) => tableRows(b.subdivisions[0]?.content ?? '') - tableRows(a.subdivisions[0]?.content ?? ''))[0]

/** A word that several subdivisions of the law share, to search for. */
function frequentWord(): string {
  const counts = new Map<string, number>()
  for (const row of rows) {
    for (const word of new Set(stripTags(row.content).match(/\p{Lu}\p{Ll}{5,}/gu) ?? [])) counts.set(word, (counts.get(word) ?? 0) + 1)
  }
  return [...counts].sort((a, b) => b[1] - a[1])[0][0]
}

/** A leaf of the table of contents on a later page of 25, with the chain of its parents. */
function laterLeaf(): { leaf: SubdivisionRow; chain: SubdivisionRow[] } {
  const leaf = rows.find((r, i) => i >= 30 && isTocLeaf(rows, r))!
  return { leaf, chain: parentChain(rows, leaf) }
}

// The visible hit counter of the search panel, as a page-side expression.
const counter = `([...document.querySelectorAll('#SearchResults span')].map((s) => s.textContent.trim()).find((t) => /^\\d+ \\/ \\d+$/.test(t)) ?? '')`

const listState = (app: App) =>
  app.execute<{ items: number; pager: string | null; virtual: boolean }>(`
    const list = document.getElementById('LawTextList')
    const pager = [...list.querySelectorAll('span')].find((s) => / \\/ /.test(s.textContent))
    return { items: list.querySelectorAll('li[id]').length, pager: pager ? pager.textContent.trim() : null,
             virtual: !!list.querySelector('ul[style*="height"]') }`)

async function openLaw(app: App, law = gkg) {
  await goTo(app, '/laws')
  await app.waitFor(`!!document.getElementById('link_${law.abbr}')`)
  await app.click(await app.find(`#link_${law.abbr}`))
  // The text first, then, a frame later, the search field.
  await app.waitFor(
    `location.pathname === '/law/${law.id}' && !!document.querySelector('#LawTextList li[id]') && !!document.querySelector('#SecondaryNavSearch input')`,
    20_000,
  )
}

describe.skipIf(!gkg)('reading a law in the window', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('opens a law from the library and shows its text with a table', async () => {
    await openLaw(app)
    expect(await app.execute('return document.querySelector("#LawTextList h3").textContent')).toBe(gkg.title)
    expect(await app.execute('return document.getElementById("SecondaryNavTitle")?.textContent')).toBe(gkg.title)
    expect(await app.execute(`return document.getElementById('${rows[0].id}').querySelector('h4').textContent`)).toBe(heading(rows[0]))
    await app.waitFor('!!document.querySelector("#LawTextList table td")')
    await app.screenshot('reading-law-table')
    expect(await axeViolations(app, axe)).toEqual([])
  })

  it.each([
    ['pages of 25', { virtual: false, limit: '25' }, (s: Awaited<ReturnType<typeof listState>>) => {
      expect(s.pager).toBe(`1 / ${Math.ceil(rows.length / 25)}`)
      expect(s.items).toBe(25)
    }],
    ['all items', { virtual: false, limit: 'vollständig' }, (s: Awaited<ReturnType<typeof listState>>) => {
      expect(s.pager).toBeNull()
      expect(s.items).toBe(rows.length)
    }],
    ['the virtual scroller', { virtual: true, limit: '25' }, (s: Awaited<ReturnType<typeof listState>>) => {
      expect(s.virtual).toBe(true)
      expect(s.pager).toBeNull()
      expect(s.items).toBeGreaterThan(0)
      expect(s.items).toBeLessThan(rows.length)
    }],
  ])('reads the law in %s', async (_, mode, check) => {
    await chooseListMode(app, mode)
    await openLaw(app)
    await sleep(300)
    check(await listState(app))
    expect(await axeViolations(app, axe)).toEqual([])
  })

  it('turns pages with the pager and focuses the first entry of the new page', async () => {
    await chooseListMode(app, { virtual: false, limit: '25' })
    await openLaw(app)
    await clickText(app, '#LawTextList button', 'Weiter')
    await app.waitFor(`document.activeElement?.id === '${rows[25].id}'`)
    expect((await listState(app)).pager).toBe(`2 / ${Math.ceil(rows.length / 25)}`)
  })

  it('follows a table-of-contents entry to a subdivision on another page', async () => {
    await chooseListMode(app, { virtual: false, limit: '25' })
    await openLaw(app)
    const { leaf, chain } = laterLeaf()
    await app.click(await app.find('#TableOfContentsButton'))
    await app.waitFor('document.getElementById("TableOfContents").getAttribute("aria-label") === "Inhaltsverzeichnis aktuell geöffnet"')
    for (const parent of chain) await clickText(app, '#TableOfContents button', tocText(parent))
    await app.screenshot('reading-table-of-contents')
    expect(await axeViolations(app, axe)).toEqual([])
    await clickText(app, '#TableOfContents li[tabindex="0"]', tocText(leaf))
    await app.waitFor(`document.activeElement?.id === '${leaf.id}'`)
    const position = rows.findIndex((r) => r.id === leaf.id)
    expect((await listState(app)).pager).toBe(`${Math.ceil((position + 1) / 25)} / ${Math.ceil(rows.length / 25)}`)
    expect(await app.execute('return document.getElementById("TableOfContents").getAttribute("aria-label")')).toBe(
      'Inhaltsverzeichnis aktuell geschlossen',
    )
  })

  it.each([
    ['pages of 25', { virtual: false, limit: '25' }],
    ['all items', { virtual: false, limit: 'vollständig' }],
    ['the virtual scroller', { virtual: true, limit: '25' }],
  ])('follows the same table-of-contents entry again and again in %s, focusing its subdivision each time', async (_, mode) => {
    await chooseListMode(app, mode)
    await openLaw(app)
    const { leaf, chain } = laterLeaf()
    const inView = `(() => { const e = document.getElementById('${leaf.id}'); if (!e) return false
      const r = e.getBoundingClientRect(); return r.top < innerHeight && r.bottom > 0 })()`
    for (const round of ['first', 'again', 'after reopening the law']) {
      if (round === 'after reopening the law') await openLaw(app)
      await followTocEntry(app, leaf, chain)
      await app.waitFor(`document.activeElement?.id === '${leaf.id}' && ${inView}`, 5_000).catch(() => {
        throw new Error(`${round}: the subdivision is not focused in view`)
      })
      // Away from the subdivision: back to the first page or the top, focus on the list.
      if (mode.limit === '25' && !mode.virtual) await clickText(app, '#LawTextList button', 'Zurück')
      await app.execute(`document.querySelectorAll('#LawTextList, #LawTextList div').forEach((e) => { e.scrollTop = 0 })
        document.getElementById('main')?.scrollTo?.(0, 0); scrollTo(0, 0); document.getElementById('LawTextList').focus()`)
      await app.waitFor(`document.activeElement?.id === 'LawTextList' && !${inView}`)
    }
  })

  it('searches the law as the user types and steps through the hits', async () => {
    await chooseListMode(app, { virtual: false, limit: '25' })
    await openLaw(app)
    await app.waitFor('!!document.querySelector("#SecondaryNavSearch input")')
    await app.click(await app.find('#SecondaryNavSearch input'))
    await app.type(await app.find('#SecondaryNavSearch input'), frequentWord())
    await app.waitFor(`${counter} === '1 / ' + ${counter}.split(' / ')[1]`)
    const first = await app.execute<string>('return document.querySelector("#SearchResults [aria-live]").textContent.trim()')
    expect(rows.map(heading)).toContain(first)
    expect(await activeId(app)).toBe('')
    await app.click(await app.find('#SearchResults button[aria-label="nächstes Ergebnis"]'))
    await app.waitFor(`${counter}.startsWith('2 / ')`)
    const second = await app.execute<string>('return document.querySelector("#SearchResults [aria-live]").textContent.trim()')
    const hit = rows.find((r) => heading(r) === second)!
    // The text list opened the hit's page and brought the hit into view.
    await app.waitFor(`(() => { const e = document.getElementById('${hit.id}'); if (!e) return false
      const r = e.getBoundingClientRect(); return r.top < innerHeight && r.bottom > 0 })()`)
    await app.screenshot('reading-search-panel')
    expect(await axeViolations(app, axe)).toEqual([])
    await app.click(await app.find('#SearchResults button[aria-label="vorheriges Ergebnis"]'))
    await app.click(await app.find('#SecondaryNavSearch input'))
    await app.keys(['Enter'])
    const firstHit = rows.find((r) => heading(r) === first)!
    await app.waitFor(`document.activeElement?.id === '${firstHit.id}'`)
  })

  it('finds the words of the Grundgesetz as typed: "Würde" at Art 1 first, "nicht" and "ohne" at all', async () => {
    const gg = lawByAbbr(laws, 'GG')
    await chooseListMode(app, { virtual: false, limit: '25' })
    // Typed at once, as a user does: what is typed while the index loads is searched once it has.
    await openLaw(app, gg)
    const field = await app.find('#SecondaryNavSearch input')
    await app.click(field)
    const shown = 'document.querySelector("#SearchResults [aria-live]").textContent.trim()'
    for (const [query, first] of [['Würde', 'Art 1'], ['nicht', ''], ['ohne', '']]) {
      await app.execute('const i = document.querySelector("#SecondaryNavSearch input"); i.value = ""; i.dispatchEvent(new Event("input"))')
      await app.type(field, query)
      await app.waitFor(`${counter}.startsWith('1 / ')`)
      if (first) expect(await app.execute<string>(`return ${shown}`)).toBe(first)
    }
  })

  it('draws the whole of a large first table in the virtual scroller, its skip buttons and axe reaching all of it', async () => {
    await chooseListMode(app, { virtual: true, limit: '25' })
    await openLaw(app, bigTable)
    const first = bigTable.subdivisions[0]
    expect(tableRows(first.content)).toBeGreaterThan(300)
    await app.waitFor(`document.getElementById('${first.id}')?.querySelectorAll('tr').length === ${tableRows(first.content)}
      && !document.querySelector('#LawTextList [aria-busy]')`, 10_000)
    const before = await app.execute<string>(`return document.getElementById('${first.id}').querySelector('[id^=before_table_]').id`)
    const after = before.replace('before_', 'after_')
    await app.execute(`document.getElementById('${before}').focus()`)
    await app.keys(['Enter'])
    await app.waitFor(`document.activeElement?.id === '${after}'`)
    expect(await axeViolations(app, axe)).toEqual([])
  })

  it('skips a table with its buttons in both directions', async () => {
    await chooseListMode(app, { virtual: false, limit: 'vollständig' })
    await openLaw(app)
    const before = await app.execute<string>('const b = document.querySelector("[id^=before_table_]"); b.focus(); return b.id')
    const after = before.replace('before_', 'after_')
    await app.keys(['Enter'])
    await app.waitFor(`document.activeElement?.id === '${after}'`)
    await app.keys(['Enter'])
    await app.waitFor(`document.activeElement?.id === '${before}'`)
  })
})

// A program whose database holds one law's index in the older form (cut by lunr-languages' own
// pipeline) and one law's index that does not parse: a copy of the program beside such a copy
// of its database.
describe.skipIf(!gkg)('a law whose index does not load', () => {
  let app: App
  let dir = ''
  const [older, broken] = laws.filter((l) => !['GG', gkg?.abbr].includes(l.abbr))
  const unavailable = 'Die Suche ist für dieses Gesetz nicht verfügbar: sein Suchindex konnte nicht geladen werden.'
  beforeAll(async () => {
    dir = programWithDatabase((db) => {
      db.prepare(`UPDATE SubdivisionSearchIndex SET json_data = json_set(json_data, '$.pipeline', json('["trimmer-de","stemmer-de"]')) WHERE law = ?`).run(older.id)
      db.prepare('UPDATE SubdivisionSearchIndex SET json_data = substr(json_data, 1, 100) WHERE law = ?').run(broken.id)
    })
    app = await startApp({ binary: join(dir, 'quendal') })
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
    if (dir) rmSync(dir, { recursive: true, force: true })
  })

  it.each([['older form', () => older], ['broken', () => broken]])('stays readable, its search field saying search is unavailable (%s)', async (_, law) => {
    await openLaw(app, law())
    const first = law().subdivisions[0]
    expect(await app.execute(`return document.getElementById('${first.id}').querySelector('h4').textContent`)).toBe(heading(first))
    const field = '#SecondaryNavSearch input'
    await app.waitFor(`document.querySelector('${field}').placeholder === ${JSON.stringify(unavailable)}`)
    await app.click(await app.find(field))
    await app.type(await app.find(field), 'Frist')
    await app.waitFor(`document.querySelector('#SearchResults [aria-live]')?.textContent.trim() === ${JSON.stringify(unavailable)}`)
    expect(await app.execute(`return document.querySelector('${field}').getAttribute('aria-describedby')`)).toBe('SecondaryNavSearchUnavailable')
    await app.screenshot('reading-search-unavailable')
  })
})

