import { execFileSync } from 'node:child_process'
import { readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { join } from 'node:path'
import { decodeHTML } from 'entities'
import { DomUtils, parseDocument } from 'htmlparser2'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { axeViolations, followTocEntry, goTo, readerForTests } from './support/reading'
import { lawByAbbr, parentChain, programWithDatabase, readLaws, type LawData, type SubdivisionRow } from './support/readingData'

// Tables of the official test laws as a reader and a screen reader meet them: the lists in their
// cells (the road traffic regulations' signs, the court fees' schedule), their head rows, and the
// keys of a table that scrolls sideways.
const laws = readLaws()
const has = (abbr: string) => laws.some((l) => l.abbr === abbr)
const ready = has('StVO') && has('GKG')
if (!ready) console.warn('table window tests skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')

const subdivision = (law: LawData, description: string) => law.subdivisions.find((s) => s.description.startsWith(description))!

/** The text of the law's first cell that holds the needle, as its source writes it. */
function sourceCell(row: SubdivisionRow, needle: string): string {
  const cells = DomUtils.findAll((e) => e.name === 'entry', parseDocument(row.content, { xmlMode: true }).children)
  return cells.map((c) => decodeHTML(DomUtils.textContent(c))).find((t) => t.includes(needle)) ?? ''
}

const noSpace = (text: string) => text.replace(/\s+/g, '')
const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

/** The page's tables as the accessibility bus gives them (see support/atspiTables.py). */
function atspi(needles: string[]): { tables: { name: string; firstRow: string[]; headsOfLastCell: number }[]; cells: Record<string, string> } {
  const out = execFileSync('/usr/bin/python3', ['-B', join(__dirname, 'support', 'atspiTables.py'), ...needles], { encoding: 'utf8', timeout: 120_000 })
  return JSON.parse(out)
}

async function openSubdivision(app: App, law: LawData, row: SubdivisionRow) {
  await goTo(app, `/law/${law.id}`)
  await app.waitFor('!!document.querySelector("#LawTextList li[id]") && !!document.querySelector("#SecondaryNavSearch input")', 20_000)
  await followTocEntry(app, row, parentChain(law.subdivisions, row))
  await app.waitFor(`document.activeElement?.id === '${row.id}' && !document.querySelector('#LawTextList [aria-busy]')`, 20_000)
}

describe.skipIf(!ready)('tables of real laws in the window', () => {
  const running = readerForTests()

  it.each([
    ['StVO', 'Anlage 2', ['Wer ein Fahrzeug führt', 'außerhalb geschlossener Ortschaften']],
    ['GKG', 'Anlage 1', ['Zurücknahme der Klage', 'in den Fällen des § 128 Abs. 2 ZPO']],
  ])('%s %s reads the lists in its cells as the law numbers them, to the eye and to a screen reader', async (abbr, description, needles) => {
    const app = running()
    const law = lawByAbbr(laws, abbr)
    const row = subdivision(law, description)
    await openSubdivision(app, law, row)
    // No list in a cell numbers itself; each item shows the law's enumerator as its term.
    const drawn = await app.execute<{ numbered: number; terms: number }>(`const e = document.getElementById('${row.id}')
      return { numbered: e.querySelectorAll('td ol, td ul, th ol, th ul').length, terms: e.querySelectorAll('td dt').length }`)
    expect(drawn.numbered).toBe(0)
    expect(drawn.terms).toBeGreaterThan(5)
    // The screen reader hears each cell's text once, numbers included, as the law writes it.
    const { cells } = atspi(needles)
    for (const needle of needles) expect(noSpace(cells[needle] ?? ''), needle).toBe(noSpace(sourceCell(row, needle)))
    await app.execute(`[...document.getElementById('${row.id}').querySelectorAll('td')].find((c) => c.textContent.includes(arguments[0]))
      .scrollIntoView({ block: 'start' })`, needles[0])
    await app.screenshot(`reading-table-lists-${abbr}`)
    expect(await axeViolations(app, axe)).toEqual([])
  }, 150_000)

  it('exposes the head cells of a table as column headers', async () => {
    const app = running()
    const law = lawByAbbr(laws, 'GKG')
    await openSubdivision(app, law, subdivision(law, '§ 34'))
    const heads = await app.execute<boolean[]>(`return [...document.querySelectorAll('#LawTextList table')].map((t) => !!t.querySelector(':scope > thead'))`)
    const { tables } = atspi([])
    expect(tables.map((t) => t.firstRow.every((role) => role === 'column header'))).toEqual(heads)
    // A cell of the body is named by the head cells above it.
    expect(tables.map((t) => t.headsOfLastCell > 0)).toEqual(heads)
    expect(heads).toContain(true)
  })

  it('keeps Home and End in a table box that scrolls sideways, which stays in view', async () => {
    const app = running()
    await app.setWindowSize(700, 600)
    try {
      const law = lawByAbbr(laws, 'StVO')
      const row = subdivision(law, 'Anlage 2')
      await openSubdivision(app, law, row)
      const box = `document.getElementById('${row.id}').querySelector('[role=region][tabindex="0"]')`
      await app.waitFor(`!!${box}`)
      await app.execute(`${box}.focus({ preventScroll: true }); ${box}.scrollIntoView({ block: 'start' })`)
      const state = () => app.execute<{ left: number; max: number; top: number; focused: boolean }>(`const b = ${box}
        return { left: b.scrollLeft, max: b.scrollWidth - b.clientWidth, top: Math.round(b.getBoundingClientRect().top), focused: document.activeElement === b }`)
      const start = await state()
      expect(start.max).toBeGreaterThan(0)
      await app.keys(['End'])
      await app.waitFor(`${box}.scrollLeft > 0`)
      expect(await state()).toEqual({ ...start, left: start.max })
      await app.screenshot('reading-table-box-end')
      await app.keys(['Home'])
      await app.waitFor(`${box}.scrollLeft === 0`)
      expect(await state()).toEqual(start)
    } finally {
      await app.setWindowSize(1280, 720)
    }
  })
})

// The portal's fee schedules head each part's table with the table's own title; the test laws have
// none, so a copy of the program reads a database where one subdivision holds two such parts.
describe.skipIf(!ready)('a table with its own title in the window', () => {
  let dir = ''
  const law = ready ? lawByAbbr(laws, 'GKG') : undefined
  const row = law ? subdivision(law, '§ 34') : undefined
  const part = (title: string, cell: string) => `<table><Title>${title}</Title><tgroup cols="2"><colspec colname="a"/><colspec colname="b"/>`
    + `<thead><row><entry>Nr.</entry><entry>Gebühr</entry></row></thead><tbody><row><entry>1</entry><entry>${cell}</entry></row></tbody></tgroup></table>`
  beforeAll(async () => {
    dir = programWithDatabase((db) => db.prepare('UPDATE Subdivision SET content = ? WHERE id = ?')
      .run(`<mp>${part('Teil 1<BR/>Allgemeine Gebühren', 'zehn Euro')}${part('Teil 2<BR/>Besondere Gebühren', 'zwanzig Euro')}</mp>`, row!.id))
  })
  const running = readerForTests(undefined, () => ({ binary: join(dir, 'quendal') }))
  afterAll(() => {
    if (dir) rmSync(dir, { recursive: true, force: true })
  })

  it('draws each part\'s title above its own table, with its line break, and names the table by it', async () => {
    const app = running()
    await openSubdivision(app, law!, row!)
    const parts = await app.execute<{ lines: string[]; above: boolean; after: boolean }[]>(`const tables = [...document.getElementById('${row!.id}').querySelectorAll('table')]
      return tables.map((t, i) => { const c = t.querySelector(':scope > caption')
        return { lines: c.innerText.split('\\n').map((l) => l.trim()),
          above: c.getBoundingClientRect().bottom <= t.querySelector('tr').getBoundingClientRect().top + 1,
          after: i === 0 || c.getBoundingClientRect().top >= tables[i - 1].getBoundingClientRect().bottom } })`)
    expect(parts).toEqual([
      { lines: ['Teil 1', 'Allgemeine Gebühren'], above: true, after: true },
      { lines: ['Teil 2', 'Besondere Gebühren'], above: true, after: true },
    ])
    await app.execute(`document.getElementById('${row!.id}').scrollIntoView()`)
    await app.screenshot('reading-table-title')
    const named = atspi([]).tables.map((t) => t.name.replace(/\s+/g, ' ').trim()).filter((name) => name.startsWith('Teil'))
    expect(named).toEqual(['Teil 1 Allgemeine Gebühren', 'Teil 2 Besondere Gebühren'])
  })
})
