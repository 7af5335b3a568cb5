// Writes the package's copyright file in Debian's machine-readable format from what the program
// carries: the npm packages the web bundle was built from (its module list and style sheets, with
// the versions of package-lock.json and each package's licence and licence file), the icon sets
// its style sheets draw from, and the native code compiled in (SQLite, the JSON library).
//   tsx tools/copyright.ts --out FILE --sqlite DIR --json-header FILE [--modules LIST --dist DIR]
//                          [--contact TEXT] [--homepage URL] [--official-laws]
// Run as a script it writes the file; imported (by its tests) it only exports its helpers.
import { existsSync, readdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'

const root = join(import.meta.dirname, '..')

/** One paragraph of the file: a field per line, longer values continued on indented lines. */
export type Paragraph = [field: string, value: string][]

export interface Component {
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

/** Code that a package's own files carry from elsewhere, which that package's licence file does not name. */
export interface Carried {
  name: string
  /** What it carries in turn. */
  inside?: string
  license: string
  copyright: string[]
  /** The licence's text, where Debian keeps none and the format's Expat paragraph does not serve. */
  text?: string
}

// What a package's own source map names under node_modules: another package built into its files.
// Keyed by that package's name as the map's path gives it; the version is read from the carrier's
// package.json under `dependency`.
export const carriedPackages: Record<string, Carried & { dependency?: string }> = {
  '@sentry/rrweb': {
    name: 'rrweb, as Sentry builds it (@sentry/rrweb)',
    license: 'Expat',
    copyright: ['2018 Contributors (https://github.com/rrweb-io/rrweb/graphs/contributors) and SmartX Inc.',
      '2023 Sentry (https://sentry.io) and individual contributors'],
  },
  '@sentry/rrweb-snapshot': {
    name: 'rrweb-snapshot, as Sentry builds it (@sentry/rrweb-snapshot)',
    license: 'Expat',
    copyright: ['2018 Contributors (https://github.com/rrweb-io/rrweb/graphs/contributors) and SmartX Inc.',
      '2023 Sentry (https://sentry.io) and individual contributors'],
  },
  '@sentry/replay-worker': {
    name: 'its compression worker (@sentry-internal/replay-worker)',
    inside: 'fflate 0.8.2',
    dependency: '@sentry-internal/replay-worker',
    license: 'Expat',
    copyright: ['2022 Functional Software, Inc. dba Sentry', '2023 Arjun Barrett (fflate)'],
  },
  preact: { name: 'Preact', license: 'Expat', copyright: ['2015-present Jason Miller'] },
}

// Notices that the sources behind a package's own source map carry (a comment that begins with
// "Copyright"), by what names their code. A notice no row matches stops the build.
export const carriedNotices: (Carried & { notice: RegExp })[] = [
  { notice: /Copyright 20\d\d Google LLC[\s\S]*Apache License, Version 2\.0/, name: 'web-vitals (GoogleChrome/web-vitals)', license: 'Apache-2.0', copyright: [] },
  {
    notice: /Copyright \(c\) Microsoft Corporation\.\s+Permission to use, copy, modify, and\/or distribute/,
    name: 'tslib', license: '0BSD', copyright: [],
    text: `Permission to use, copy, modify, and/or distribute this software for any
purpose with or without fee is hereby granted.

THE SOFTWARE IS PROVIDED "AS IS" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH
REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY
AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT,
INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM
LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR
OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE OR
PERFORMANCE OF THIS SOFTWARE.`,
  },
  { notice: /TraceKit contributors/, name: 'TraceKit (its stack parsers)', license: 'Expat', copyright: [] },
  { notice: /Yuxi \(Evan\) You/, name: 'Vue (code taken from it)', license: 'Expat', copyright: [] },
]

// Code with no notice and no path of its own, known by a text only it has.
export const carriedCode: (Carried & { marker: string })[] = [
  {
    marker: 'typeof Uint8Array === "undefined" ? [] : new Uint8Array(256)',
    name: 'base64-arraybuffer (inside rrweb)', license: 'Expat', copyright: ['2012 Niklas von Hertzen'],
  },
]

export interface SourceMap {
  sources: string[]
  sourcesContent?: (string | null)[]
  sourceRoot?: string
}

/** The comments of a source that begin with a copyright notice. */
export function notices(source: string): string[] {
  const comments = [...source.matchAll(/\/\*[\s\S]*?\*\/|(?:^[ \t]*\/\/.*\n?)+/gm)].map((m) => m[0])
  return comments.filter((c) => /^[\s/*!-]*copyright\s/i.test(c))
}

/** What one bundled file of a package carries from elsewhere, read from that package's own map. */
export function carriedBy(module: string, map: SourceMap, dependencies: Record<string, string>): { carried: Carried; version?: string }[] {
  const host = packagePath(module)?.replace(/^.*node_modules\//, '')
  const found = new Map<string, { carried: Carried; version?: string }>()
  map.sources.forEach((source, i) => {
    // "../../../../../node_modules/@sentry/rrweb/dist/rrweb.js" from the carrier's build folder.
    const inner = packagePath(join(dirname(module), map.sourceRoot ?? '', source))?.replace(/^.*node_modules\//, '')
    if (inner !== undefined && inner !== host) {
      const known = carriedPackages[inner]
      if (known === undefined) throw new Error(`${module} carries ${inner}, whose notice is not known: add it to carriedPackages`)
      found.set(inner, { carried: known, version: dependencies[known.dependency ?? inner] })
    }
    const content = map.sourcesContent?.[i] ?? ''
    for (const notice of notices(content)) {
      const known = carriedNotices.find((n) => n.notice.test(notice))
      if (known === undefined) throw new Error(`${module} (${source}) carries a notice that is not known: ${notice.slice(0, 120)}`)
      found.set(known.name, { carried: { ...known, copyright: known.copyright.length > 0 ? known.copyright : copyrightLines(notice.replace(/^[\s/*!]+/gm, '')) } })
    }
    for (const code of carriedCode) if (content.includes(code.marker)) found.set(code.name, { carried: code })
  })
  return [...found.values()]
}

/** A paragraph for the bundled files of each package that carry code from elsewhere: the package's
 * holders and licence, and those of what its files carry (read from the package's own source maps). */
function carrierComponents(modules: string[], hosts: Map<string, Component>): Component[] {
  const byHost = new Map<string, { files: string[]; carried: Map<string, { carried: Carried; version?: string }> }>()
  for (const module of modules) {
    const key = packagePath(module)
    const mapFile = join(root, `${module}.map`)
    if (key === undefined || !existsSync(mapFile)) continue
    const meta = readJson<{ dependencies?: Record<string, string>; devDependencies?: Record<string, string> }>(join(root, key, 'package.json'))
    const found = carriedBy(module, readJson<SourceMap>(mapFile), { ...meta.devDependencies, ...meta.dependencies })
    if (found.length === 0) continue
    const entry = byHost.get(key) ?? { files: [], carried: new Map() }
    entry.files.push(module)
    for (const f of found) entry.carried.set(f.carried.name, f)
    byHost.set(key, entry)
  }
  return [...byHost].map(([key, { files, carried }]) => {
    const host = hosts.get(key)
    if (host === undefined) throw new Error(`${key} carries code but is not listed itself`)
    const all = [...carried.values()]
    return {
      files: files.sort().join('\n'),
      copyright: [...new Set([...host.copyright, ...all.flatMap((c) => c.carried.copyright)])],
      license: [...new Set([host.license, ...all.map((c) => c.carried.license)])].join(' and '),
      comment: `${host.comment}; these of its files carry ${all.map(({ carried: c, version }) => `${c.name}${version === undefined ? '' : ` ${version}`}${c.inside === undefined ? '' : ` with ${c.inside} inside`} (${c.license})`).join(', ')}`,
    }
  })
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

/** The headers a header pulls in, itself first: what of a header-only library is compiled in. */
export function includedHeaders(header: string): string[] {
  const top = resolve(header, '../..')
  const seen = new Set<string>()
  const walk = (file: string) => {
    if (seen.has(file)) return
    seen.add(file)
    // `#include <nlohmann/detail/...>` from the include root; a quoted include from beside the file.
    for (const [, quote, name] of readFileSync(file, 'utf8').matchAll(/^\s*#\s*include\s*([<"])([^>"]+)[>"]/gm)) {
      const candidates = quote === '"' ? [join(dirname(file), name ?? ''), join(top, name ?? '')] : [join(top, name ?? '')]
      const found = candidates.find((c) => c.startsWith(`${top}/`) && existsSync(c))
      if (found !== undefined) walk(found)
    }
  }
  walk(resolve(header))
  return [...seen]
}

/** Every holder and licence that the headers compiled in name in their SPDX lines. */
export function spdxNotices(texts: string[]): { holders: string[]; licenses: string[] } {
  const holders = texts.flatMap((t) => [...t.matchAll(/SPDX-FileCopyrightText: (.+)/g)].map((m) => (m[1] ?? '').trim()))
  const licenses = texts.flatMap((t) => [...t.matchAll(/SPDX-License-Identifier: (\S+)/g)].map((m) => m[1] ?? ''))
  return { holders: [...new Set(holders)], licenses: [...new Set(licenses)] }
}

function jsonLibrary(header: string): Component {
  const text = readFileSync(header, 'utf8')
  const version = /version (\d+\.\d+\.\d+)/.exec(text)?.[1]
  const { holders, licenses } = spdxNotices(includedHeaders(header).map((f) => readFileSync(f, 'utf8')))
  if (version === undefined || holders.length === 0 || licenses.length === 0) throw new Error(`${header}: no version, holder or licence`)
  return {
    files: 'nlohmann/*',
    copyright: holders,
    license: licenses.map(debianLicense).join(' and '),
    comment: `JSON for Modern C++ ${version}, headers of the build machine's ${header} and the headers it includes, compiled into usr/bin/quendal`,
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

export interface Options {
  sqlite: string
  jsonHeader: string
  modules?: string
  dist?: string
  contact: string
  homepage: string
  officialLaws: boolean
}

/** The copyright file's text. */
export function copyrightFile(options: Options): string {
  const lock = readJson<Lock>(join(root, 'package-lock.json'))
  const components: Component[] = [sqlite(options.sqlite), jsonLibrary(options.jsonHeader)]
  if (options.modules !== undefined && existsSync(options.modules)) {
    if (options.dist === undefined) throw new Error('--modules needs --dist')
    const assets = join(options.dist, '_app')
    const css = readdirSync(assets).filter((f) => f.endsWith('.css')).map((f) => readFileSync(join(assets, f), 'utf8')).join('\n')
    const modules = readJson<string[]>(options.modules)
    const hosts = new Map<string, Component>()
    for (const [key, where] of bundlePackages(lock, modules, css)) hosts.set(key, npmComponent(lock, key, where))
    components.push(...hosts.values(), ...carrierComponents(modules, hosts), ...iconSets(lock, css))
  }
  // By code point, so that a package's paragraph ("pkg/*") comes before those of its single files,
  // which the format lets override it.
  components.sort((a, b) => (a.files < b.files ? -1 : a.files > b.files ? 1 : 0))

  const paragraphs: Paragraph[] = [[
    ['Format', 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'],
    ['Upstream-Name', 'quendal'],
    ...(options.contact === '' ? [] : [['Upstream-Contact', options.contact] as [string, string]]),
    ...(options.homepage === '' ? [] : [['Source', options.homepage] as [string, string]]),
    ['Comment', 'Everything the package carries. The web interface (its scripts, style sheets, fonts and icons)\n'
      + 'is compiled into usr/bin/quendal; its components are listed by the paths they have in the source tree\n'
      + '(the laws of the resource database by the path the package installs them at).\n'
      + 'Made when the package is built, from the web bundle\'s module list and source maps,\n'
      + 'package-lock.json, each package\'s licence and the headers compiled in.'],
  ], [
    ['Files', '*'],
    ['Copyright', 'the authors of Quendal'],
    ['License', 'LicenseRef-no-licence-yet\n'
      + 'Quendal\'s own files (the program, the web interface\'s own code, the icons, the manual page and\n'
      + 'the sample laws) have no licence yet. Until they have one, no right to use, copy, modify or\n'
      + 'pass them on is granted beyond what the law allows.'],
  ]]
  if (options.officialLaws) {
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
  paragraphs.push(...licenceTexts(components))
  return render(paragraphs)
}

/** One paragraph with its text for every licence that a component names without a text of its own. */
export function licenceTexts(components: Component[]): Paragraph[] {
  const texts = new Map<string, string>([['Expat', expat]])
  for (const c of [...Object.values(carriedPackages), ...carriedNotices, ...carriedCode]) {
    if (c.text !== undefined) texts.set(c.license, c.text)
  }
  const named = new Set(components.filter((c) => c.text === undefined)
    .flatMap((c) => c.license.split(/\s+(?:and|or)\s+/)))
  return [...named].sort().map((name) => {
    const text = common.has(name) ? `On Debian systems the full text of this licence is in /usr/share/common-licenses/${name}.` : texts.get(name)
    if (text === undefined) throw new Error(`no licence text for ${name}`)
    return [['License', `${name}\n${text}`]]
  })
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
  writeFileSync(values.out, copyrightFile({
    sqlite: values.sqlite,
    jsonHeader: values['json-header'],
    modules: values.modules,
    dist: values.dist,
    contact: values.contact,
    homepage: values.homepage,
    officialLaws: values['official-laws'],
  }))
}

if (process.argv[1] !== undefined && realpathSync(process.argv[1]) === realpathSync(fileURLToPath(import.meta.url))) main()
