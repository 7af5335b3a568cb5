/**
 * A law as long as the longest federal codes, made at run time from the official test laws, for a
 * benchmark's own resource database: the shared laws stop at 626 subdivisions, the civil code has
 * some 2,750. The StGB's header and provisions come first (so the law opens on the StGB's first
 * subdivision), then the provisions of every other law, in turns, until the count is reached.
 * Each turn's structure numbers get a prefix of their own, so that its units nest only in
 * themselves.
 */
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { execFileSync } from 'node:child_process'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

export const LONG_LAW_ABBR = 'LANG'
const FIRST = 'stgb.xml'

const norms = (xml: string) => xml.match(/<norm[\s>][\s\S]*?<\/norm>/g) ?? []
// The law's own header: no designation and no structure unit.
const isHeader = (norm: string) => !/<enbez>|<gliederungseinheit>/.test(norm)

/** The document of the long law, with `count` subdivisions. */
export function longLawXml(lawsDir: string, count = 2750): string {
  const files = [FIRST, ...readdirSync(lawsDir).filter((f) => f.endsWith('.xml') && f !== FIRST).sort()]
  const bodies = files.map((f) => norms(readFileSync(join(lawsDir, f), 'utf8')))
  const header = bodies[0].find(isHeader)
  if (!header) throw new Error(`${FIRST} has no header norm`)
  const out = [header.replace(/<(jurabk|amtabk)>[^<]*</g, `<$1>${LONG_LAW_ABBR}<`).replace(/<langue>[^<]*</, '<langue>Langes Gesetz<')]
  let turn = 0
  while (out.length <= count) {
    for (const norm of bodies[turn % bodies.length].filter((n) => !isHeader(n))) {
      if (out.length > count) break
      const prefix = String(turn).padStart(3, '0')
      out.push(norm.replace(/<gliederungskennzahl>\s*/g, `<gliederungskennzahl>${prefix}`))
    }
    turn++
  }
  return `<?xml version="1.0" encoding="UTF-8" ?>\n<dokumente>${out.join('\n')}</dokumente>\n`
}

/**
 * A program tree of its own: a copy of the program in `buildDir` beside a resource database of
 * the Grundgesetz and the long law. Answers the tree's folder, for QUENDAL_BUILD_DIR.
 */
export function longLawTree(buildDir: string, lawsDir: string): string {
  const tree = mkdtempSync(join(tmpdir(), 'quendal-long-'))
  const laws = join(tree, 'laws')
  mkdirSync(laws)
  mkdirSync(join(tree, 'resources'))
  copyFileSync(join(lawsDir, 'gg.xml'), join(laws, 'gg.xml'))
  writeFileSync(join(laws, 'lang.xml'), longLawXml(lawsDir))
  const repo = resolve(import.meta.dirname, '..', '..')
  execFileSync(join(repo, 'node_modules/.bin/tsx'), [join(repo, 'tools/resdb/build.ts'), '--laws', laws, '--out', join(tree, 'resources', 'default.sqlite')], { stdio: 'pipe' })
  copyFileSync(join(buildDir, 'quendal'), join(tree, 'quendal'))
  chmodSync(join(tree, 'quendal'), 0o755)
  return tree
}
