import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import Database from 'better-sqlite3'
import { DomUtils } from 'htmlparser2'
import { decodeHTML } from 'entities'
import { parseContent, parseContentInPieces, parseFragment } from '../parseMarkup'
import { comparable } from './comparable'
import { treeText } from './treeText'

// Parses every subdivision of the database built from the official test laws.
const repo = resolve(__dirname, '../../../..')
const builder = join(repo, 'tools/resdb/build.ts')
const laws = resolve(repo, '../shared/laws/gii')
const ready = existsSync(builder) && existsSync(laws)
if (!ready)
  console.warn(`database parser test skipped: needs ${builder} and ${laws}`)

const noSpace = (text: string) => text.replace(/\s+/g, '')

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
