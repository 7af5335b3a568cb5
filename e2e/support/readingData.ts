import Database from 'better-sqlite3'
import { copyFileSync, mkdirSync, mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { buildDir } from './app'

export interface SubdivisionRow {
  id: number
  description: string
  title: string
  parent: number
  content: string
  law: number
}

export interface LawData {
  id: number
  abbr: string
  title: string
  subdivisions: SubdivisionRow[]
}

/** Reads the laws of the resource database that the program under test ships with. */
export function readLaws(dir = buildDir()): LawData[] {
  const db = new Database(join(dir, 'resources', 'default.sqlite'), { readonly: true })
  try {
    const laws = db.prepare('SELECT id, abbr, title FROM Law ORDER BY abbr').all() as Omit<LawData, 'subdivisions'>[]
    const rows = db.prepare('SELECT id, description, title, parent, content, law FROM Subdivision ORDER BY id').all() as SubdivisionRow[]
    return laws.map((law) => ({ ...law, subdivisions: rows.filter((r) => r.law === law.id) }))
  } finally {
    db.close()
  }
}

export function lawByAbbr(laws: LawData[], abbr: string): LawData {
  const law = laws.find((l) => l.abbr === abbr)
  if (!law) throw new Error(`the database holds no ${abbr}`)
  return law
}

/** The law with the most text. */
export function largestLaw(laws: LawData[]): LawData {
  const size = (law: LawData) => law.subdivisions.reduce((n, s) => n + s.content.length, 0)
  return laws.reduce((a, b) => (size(b) > size(a) ? b : a))
}

export const stripTags = (text: string) => text.replace(/<\/?[^>]*\/?>/g, '')
export const heading = (row: Pick<SubdivisionRow, 'description' | 'title'>) => `${stripTags(row.description)} ${stripTags(row.title)}`

/** A subdivision's parents, outermost first: the disclosures of the table of contents above it. */
export function parentChain(rows: SubdivisionRow[], row: SubdivisionRow): SubdivisionRow[] {
  const byId = new Map(rows.map((r) => [r.id, r]))
  const chain: SubdivisionRow[] = []
  for (let p = byId.get(row.parent); p && !chain.includes(p); p = byId.get(p.parent)) chain.unshift(p)
  return chain
}

/** Whether the table of contents shows the subdivision as an entry to follow (a leaf with a text). */
export function isTocLeaf(rows: SubdivisionRow[], row: SubdivisionRow): boolean {
  return !rows.some((r) => r.parent === row.id) && (row.title !== '' || row.description !== '')
}

/**
 * A copy of the program beside a copy of its resource database, changed by `edit`: the program
 * copies its database into the data folder at every start, so a change must be made here. Returns
 * the folder; the caller removes it.
 */
export function programWithDatabase(edit: (db: Database.Database) => void): string {
  const dir = mkdtempSync(join(tmpdir(), 'quendal-e2e-db-'))
  mkdirSync(join(dir, 'resources'))
  copyFileSync(join(buildDir(), 'quendal'), join(dir, 'quendal'))
  copyFileSync(join(buildDir(), 'resources', 'default.sqlite'), join(dir, 'resources', 'default.sqlite'))
  const db = new Database(join(dir, 'resources', 'default.sqlite'))
  try {
    edit(db)
  } finally {
    db.close()
  }
  return dir
}
