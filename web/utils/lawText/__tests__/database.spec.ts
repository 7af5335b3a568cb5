import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { afterAll, describe, expect, it } from 'vitest'
import Database from 'better-sqlite3'
import { DomUtils } from 'htmlparser2'
import { decodeHTML } from 'entities'
import { parseContent, parseFragment } from '../parseMarkup'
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

  it('parses every subdivision and keeps every text character', () => {
    const file = join(dir, 'default.sqlite')
    execFileSync(join(repo, 'node_modules/.bin/tsx'), [builder, '--laws', laws, '--out', file], { stdio: 'pipe' })
    const db = new Database(file, { readonly: true })
    const rows = db.prepare('SELECT id, content FROM Subdivision ORDER BY id').all() as { id: number, content: string }[]
    db.close()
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
})
