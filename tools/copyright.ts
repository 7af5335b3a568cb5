// Writes the package's copyright file in Debian's machine-readable format from what the program
// carries: the npm packages the web bundle was built from (its module list and style sheets, with
// the versions of package-lock.json and each package's licence and licence file), the icon sets
// its style sheets draw from, and the native code compiled in (SQLite, the JSON library).
//   tsx tools/copyright.ts --out FILE --sqlite DIR --json-header FILE [--modules LIST --dist DIR]
//                          [--contact TEXT] [--homepage URL] [--official-laws]
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join, relative, resolve } from 'node:path'
import { parseArgs } from 'node:util'

const root = join(import.meta.dirname, '..')

/** One paragraph of the file: a field per line, longer values continued on indented lines. */
type Paragraph = [field: string, value: string][]

interface Component {
  files: string
  copyright: string[]
  license: string
  /** The licence's text as this component ships it; none: the standalone paragraph of its name. */
  text?: string
  comment: string
}

// Licences whose text Debian keeps in /usr/share/common-licenses: referred to, not repeated.
const common = new Set(['Apache-2.0', 'CC0-1.0', 'MPL-1.1', 'MPL-2.0', 'GPL-2', 'GPL-3', 'LGPL-2.1', 'LGPL-3'])

// The MIT licence by the name Debian's format gives it, for packages that carry no licence file.
const expat = `Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in
all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.`

/** An SPDX expression in the format's words: "MIT" is "Expat", "OR" is "or". */
export function debianLicense(spdx: string): string {
  return spdx
    .replace(/[()]/g, '')
    .split(/\s+/)
    .map((word) => ({ OR: 'or', AND: 'and', MIT: 'Expat' })[word] ?? word)
    .join(' ')
}

/** The holders a licence file names ("Copyright (c) 2020 Someone" gives "2020 Someone"). */
export function copyrightLines(text: string): string[] {
  // A font's licence may put the notice of each of its files on one line ("A.ttf: Copyright ...").
  const lines = text.split('\n').flatMap((l) => l.trim().split(/\s+(?:\S+:\s+)?(?=copyright\s)/i))
  const notices = lines
    .filter((l) => /^(copyright\s|©|\(c\)\s*\d)/i.test(l) && !/^copyright (notice|holder|owner|statement)/i.test(l))
    .map((l) => l.replace(/^(copyright|\(c\)|©|\s)+/i, '').trim())
  // A licence template's blanks ("Copyright (C) ______") name nobody.
  return [...new Set(notices)].filter((l) => /[\p{L}\d]/u.test(l))
}

/** The package that a module path lies in: the innermost "node_modules/<name>" (with its scope). */
export function packagePath(module: string): string | undefined {
  const m = /^(?:.*\/)?node_modules\/(?:@[^/]+\/)?[^/]+\//.exec(module)
  return m === null ? undefined : m[0].slice(0, -1)
}

interface Lock {
  packages: Record<string, { version?: string; license?: string }>
}

function readJson<T>(file: string): T {
  return JSON.parse(readFileSync(file, 'utf8')) as T
}

/** A package's licence file; of one that goes on with the licences of what the package bundles
 * into its own tools ("# Licenses of bundled dependencies"), only its own part. */
function licenceFile(dir: string): string | undefined {
  const name = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f))
  if (name === undefined) return undefined
  const text = readFileSync(join(dir, name), 'utf8')
  const bundled = /^#+\s.*\bbundled\b/im.exec(text)
  return bundled === null ? text : text.slice(0, bundled.index).trimEnd()
}

function npmComponent(lock: Lock, key: string, where: string): Component {
  const entry = lock.packages[key]
  if (entry === undefined) throw new Error(`${key} is in the bundle but not in package-lock.json`)
  const dir = join(root, key)
  const meta = readJson<{ name: string; license?: string | { type: string }; author?: string | { name: string }; repository?: string | { url: string } }>(join(dir, 'package.json'))
  const spdx = entry.license ?? (typeof meta.license === 'object' ? meta.license.type : meta.license)
  if (spdx === undefined) throw new Error(`${key} names no licence`)
  const license = debianLicense(spdx)
  const own = licenceFile(dir)
  let copyright = own === undefined ? [] : copyrightLines(own)
  if (copyright.length === 0) {
    const author = typeof meta.author === 'object' ? meta.author.name : meta.author
    const repository = typeof meta.repository === 'object' ? meta.repository.url : meta.repository
    copyright = [author ?? `the authors of ${meta.name}${repository === undefined ? '' : ` (${repository.replace(/^git\+/, '')})`}`]
  }
  const simple = !/\s/.test(license)
  const text = simple && common.has(license)
    ? `On Debian systems the full text of this licence is in /usr/share/common-licenses/${license}.`
    : own !== undefined && simple ? own : undefined
  return { files: `${key}/*`, copyright, license, text, comment: `${meta.name} ${entry.version}, ${where}` }
}

/** The bundle's packages: from its modules, the bundler's own helpers and the style sheets' banners. */
function bundlePackages(lock: Lock, modules: string[], css: string): Map<string, string> {
  const found = new Map<string, string>()
  const topLevel = Object.keys(lock.packages).filter((k) => /^node_modules\/(@[^/]+\/)?[^/]+$/.test(k))
  const byName = (name: string, why: string) => {
    // "vite" is the package vite; "plugin-vue" the scoped @vitejs/plugin-vue.
    const key = topLevel.find((k) => k === `node_modules/${name}`) ?? topLevel.find((k) => k.endsWith(`/${name}`))
    if (key === undefined) throw new Error(`${why}: no package ${name} in package-lock.json`)
    return key
  }
  for (const module of modules) {
    const key = packagePath(module)
    if (key !== undefined) found.set(key, 'in the web interface')
    else if (module.startsWith('virtual:')) {
      // The bundler's helpers ("virtual:vite/preload-helper.js", "virtual:plugin-vue:export-helper").
      const name = module.slice('virtual:'.length).split(/[/:]/)[0] ?? ''
      found.set(byName(name, module), 'in the web interface (code the build adds)')
    } else if (!module.startsWith('web/')) throw new Error(`${module}: neither a package's nor the project's`)
  }
  // "/*! tailwindcss v4.3.5 | MIT License | https://tailwindcss.com */": generated styles.
  for (const [, name] of css.matchAll(/\/\*!\s*([@\w./-]+)\s+v\d/g)) {
    found.set(byName(name ?? '', 'a style sheet banner'), 'in the web interface (styles the build generates)')
  }
  return found
}

/** Icon sets whose pictures the style sheets carry (classes "i-<prefix>-<icon>"). */
function iconSets(lock: Lock, css: string): Component[] {
  const sets: Component[] = []
  for (const key of Object.keys(lock.packages).filter((k) => /^node_modules\/@iconify-json\/[^/]+$/.test(k))) {
    const info = readJson<{ prefix: string; name: string; author: { name: string; url?: string }; license: { spdx: string } }>(join(root, key, 'info.json'))
    if (!css.includes(`.i-${info.prefix}-`)) continue
    const c = npmComponent(lock, key, 'icons in the web interface')
    const license = debianLicense(info.license.spdx)
    sets.push({
      ...c,
      copyright: [`${info.author.name}${info.author.url === undefined ? '' : ` (${info.author.url})`}`],
      license,
      text: common.has(license) ? `On Debian systems the full text of this licence is in /usr/share/common-licenses/${license}.` : c.text,
      comment: `${info.name}: ${c.comment}`,
    })
  }
  return sets
}

function sqlite(dir: string): Component {
  const header = readFileSync(join(dir, 'sqlite3.h'), 'utf8')
  const version = /#define SQLITE_VERSION\s+"([^"]+)"/.exec(header)?.[1]
  const comment = header.slice(0, header.indexOf('*/')).split('\n').map((l) => l.replace(/^\/?\*\*? ?/, ''))
  const start = comment.findIndex((l) => l.startsWith('The author disclaims copyright'))
  const end = comment.findIndex((l, i) => i > start && l.startsWith('****'))
  if (version === undefined || start < 0 || end < 0) throw new Error(`${dir}/sqlite3.h: no version or no blessing`)
  return {
    files: `${relative(root, resolve(dir))}/*`,
    copyright: ['none: the authors of SQLite disclaim copyright'],
    license: 'public-domain',
    text: comment.slice(start, end).join('\n').trim(),
    comment: `SQLite ${version}, the amalgamation, compiled into usr/bin/quendal`,
  }
}

function jsonLibrary(header: string): Component {
  const text = readFileSync(header, 'utf8')
  const version = /version (\d+\.\d+\.\d+)/.exec(text)?.[1]
  const holders = [...text.matchAll(/SPDX-FileCopyrightText: (.+)/g)].map((m) => m[1] ?? '')
  const spdx = /SPDX-License-Identifier: (\S+)/.exec(text)?.[1]
  if (version === undefined || holders.length === 0 || spdx === undefined) throw new Error(`${header}: no version, holder or licence`)
  return {
    files: 'nlohmann/*',
    copyright: [...new Set(holders)],
    license: debianLicense(spdx),
    comment: `JSON for Modern C++ ${version}, headers of the build machine's ${header}, compiled into usr/bin/quendal`,
  }
}

function field(name: string, value: string): string {
  const [first = '', ...rest] = value.split('\n')
  const more = rest.map((l) => (l.trim() === '' ? ' .' : ` ${l.trimEnd()}`))
  return [`${name}: ${first.trimEnd()}`.trimEnd(), ...more].join('\n')
}

function render(paragraphs: Paragraph[]): string {
  return `${paragraphs.map((p) => p.map(([name, value]) => field(name, value)).join('\n')).join('\n\n')}\n`
}

function main(): void {
  const { values } = parseArgs({
    options: {
      out: { type: 'string' },
      modules: { type: 'string' },
      dist: { type: 'string' },
      sqlite: { type: 'string' },
      'json-header': { type: 'string' },
      contact: { type: 'string', default: '' },
      homepage: { type: 'string', default: '' },
      'official-laws': { type: 'boolean', default: false },
    },
  })
  if (values.out === undefined || values.sqlite === undefined || values['json-header'] === undefined) {
    throw new Error('usage: copyright.ts --out FILE --sqlite DIR --json-header FILE [--modules LIST --dist DIR] ...')
  }
  const lock = readJson<Lock>(join(root, 'package-lock.json'))
  const components: Component[] = [sqlite(values.sqlite), jsonLibrary(values['json-header'])]
  if (values.modules !== undefined && existsSync(values.modules)) {
    if (values.dist === undefined) throw new Error('--modules needs --dist')
    const assets = join(values.dist, '_app')
    const css = readdirSync(assets).filter((f) => f.endsWith('.css')).map((f) => readFileSync(join(assets, f), 'utf8')).join('\n')
    const modules = readJson<string[]>(values.modules)
    for (const [key, where] of bundlePackages(lock, modules, css)) components.push(npmComponent(lock, key, where))
    components.push(...iconSets(lock, css))
  }
  components.sort((a, b) => a.files.localeCompare(b.files))

  const paragraphs: Paragraph[] = [[
    ['Format', 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'],
    ['Upstream-Name', 'quendal'],
    ...(values.contact === '' ? [] : [['Upstream-Contact', values.contact] as [string, string]]),
    ...(values.homepage === '' ? [] : [['Source', values.homepage] as [string, string]]),
    ['Comment', 'Everything the package carries. The web interface (its scripts, style sheets, fonts and icons)\n'
      + 'is compiled into usr/bin/quendal; its components are listed by the paths they have in the source tree\n'
      + '(the laws of the resource database by the path the package installs them at).\n'
      + 'Made when the package is built, from the web bundle\'s module list, package-lock.json and\n'
      + 'each package\'s licence.'],
  ], [
    ['Files', '*'],
    ['Copyright', 'the authors of Quendal'],
    ['License', 'LicenseRef-no-licence-yet\n'
      + 'Quendal\'s own files (the program, the web interface\'s own code, the icons, the manual page and\n'
      + 'the sample laws) have no licence yet. Until they have one, no right to use, copy, modify or\n'
      + 'pass them on is granted beyond what the law allows.'],
  ]]
  if (values['official-laws']) {
    paragraphs.push([
      ['Files', 'usr/share/quendal/resources/default.sqlite'],
      ['Copyright', 'none: official works'],
      ['License', 'public-domain\n'
        + 'The texts of the laws are laws and official decrees, which German copyright law leaves\n'
        + 'unprotected (section 5 of the Urheberrechtsgesetz).'],
    ])
  }
  for (const c of components) {
    paragraphs.push([
      ['Files', c.files],
      ['Copyright', c.copyright.join('\n')],
      ['License', c.text === undefined ? c.license : `${c.license}\n${c.text}`],
      ['Comment', c.comment],
    ])
  }
  // One text for every component whose licence is named without a text of its own.
  const named = new Set(components.filter((c) => c.text === undefined).map((c) => c.license))
  for (const name of [...named].sort()) {
    if (name !== 'Expat') throw new Error(`no licence text for ${name}`)
    paragraphs.push([['License', `Expat\n${expat}`]])
  }
  writeFileSync(values.out, render(paragraphs))
}

main()
