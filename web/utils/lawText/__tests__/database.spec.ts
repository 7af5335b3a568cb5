import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import Database from 'better-sqlite3'
import { DomUtils } from 'htmlparser2'
import type { Element as SourceElement } from 'domhandler'
import { decodeHTML } from 'entities'
import { mount } from '@vue/test-utils'
import { h } from 'vue'
import LawTextTableCell from '@/components/lawText/section/LawTextTableCell'
import { parseContent, parseContentInPieces, parseFragment } from '../parseMarkup'
import type { SectionNodeItem, Table, TableEntry } from '../types'
import { comparable } from './comparable'
import { treeText } from './treeText'
import { drawnEnumerators, drawnListsOf } from './drawnLists'

// Parses every subdivision of the database built from the official test laws.
const repo = resolve(__dirname, '../../../..')
const builder = join(repo, 'tools/resdb/build.ts')
const laws = resolve(repo, '../shared/laws/gii')
const ready = existsSync(builder) && existsSync(laws)
if (!ready)
  console.warn(`database parser test skipped: needs ${builder} and ${laws}`)

const noSpace = (text: string) => text.replace(/\s+/g, '')

/** The lists below a source element that are its own: not inside another list, table or cell. */
function lawListsOf(element: SourceElement): SourceElement[] {
  return element.children.filter(DomUtils.isTag).flatMap((child) => {
    const name = child.name.toLowerCase()
    if (name === 'dl') return [child]
    return name === 'table' || name === 'entry' || name === 'td' ? [] : lawListsOf(child)
  })
}

/** The enumerators of a list, with the lists nested in its items, as the law writes them. */
function lawEnumerators(list: SourceElement): unknown[] {
  return list.children.filter(DomUtils.isTag).flatMap<unknown>(child =>
    child.name.toLowerCase() === 'dt' ? [DomUtils.textContent(child).trim()] : lawListsOf(child).map(lawEnumerators))
}

/** The cells of the tables of a tree, those of tables in cells included, in document order. */
function cellsOf(item: SectionNodeItem, found: TableEntry[] = []): TableEntry[] {
  const table = (t: Table) => [...t.header, ...t.body].flat().forEach((entry) => {
    found.push(entry)
    if (entry.parseAs === 'parts') entry.content.forEach(part => part.parseAs === 'table' && table(part.content))
  })
  if (item.type === 'Table') table(item.content as Table)
  item.children.forEach(child => cellsOf(child, found))
  return found
}

describe.skipIf(!ready)('parser over the built resource database', () => {
  const dir = mkdtempSync(join(tmpdir(), 'quendal-resdb-'))
  afterAll(() => rmSync(dir, { recursive: true, force: true }))
  let rows: { id: number, content: string }[] = []
  beforeAll(() => {
    const file = join(dir, 'default.sqlite')
    execFileSync(join(repo, 'node_modules/.bin/tsx'), [builder, '--laws', laws, '--out', file], { stdio: 'pipe' })
    const db = new Database(file, { readonly: true })
    rows = db.prepare('SELECT id, content FROM Subdivision ORDER BY id').all() as { id: number, content: string }[]
    db.close()
  }, 120_000)

  it('parses every subdivision and keeps every text character', () => {
    expect(rows.length).toBeGreaterThan(1000)
    const lost: string[] = []
    for (const row of rows) {
      const tree = parseContent(row.content)
      const source = decodeHTML(DomUtils.textContent(parseFragment(row.content)))
      if (noSpace(treeText(tree)) !== noSpace(source))
        lost.push(`subdivision ${row.id}`)
    }
    expect(lost).toEqual([])
  }, 120_000)

  it('draws every list item in a table cell with the law\'s own enumerator once, nested lists nested', () => {
    let items = 0
    const differing: string[] = []
    for (const row of rows.filter(r => /<table/i.test(r.content) && /<dl/i.test(r.content))) {
      const cells = DomUtils.findAll(e => e.name === 'entry' || e.name === 'td', parseFragment(row.content).children)
      const inLaw = cells.map(cell => lawListsOf(cell).map(lawEnumerators))
      const drawn = cellsOf(parseContent(row.content)).map((entry) => {
        const cell = mount({ render: () => h('table', [h('tbody', [h('tr', [h(LawTextTableCell, { entry })])])]) })
        // A list that numbers itself would show, and make a screen reader say, a number of its own.
        if (cell.element.querySelector('ol, ul')) differing.push(`subdivision ${row.id}: a list numbering itself`)
        const drawnCell = cell.element.querySelector('td, th')!
        const lists = drawnListsOf(drawnCell, drawnCell).map(drawnEnumerators)
        cell.unmount()
        return lists
      })
      items += inLaw.flat(Infinity).length
      if (JSON.stringify(drawn) !== JSON.stringify(inLaw)) differing.push(`subdivision ${row.id}`)
    }
    expect(items).toBeGreaterThan(290)
    expect(differing).toEqual([])
  }, 60_000)

  it('reads every long subdivision in pieces to the same tree, its first screen a start of it', async () => {
    // Read once each, a piece per resolved promise: this runs without frames.
    const long = rows.flatMap((row) => {
      const pieces = parseContentInPieces(row.content, () => Promise.resolve())
      return pieces ? [{ row, pieces }] : []
    })
    expect(long.length).toBeGreaterThan(5)
    const differing: string[] = []
    for (const { row, pieces } of long) {
      const whole = parseContent(row.content)
      const firstText = noSpace(treeText(pieces.first))
      if (comparable(await pieces.whole) !== comparable(whole) || !noSpace(treeText(whole)).startsWith(firstText) || firstText === '')
        differing.push(`subdivision ${row.id}`)
    }
    expect(differing).toEqual([])
  }, 60_000)
})
