import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { describe, expect, it } from 'vitest'
import {
  carriedBy, copyrightLines, debianLicense, includedHeaders, licenceTexts, notices, packagePath, spdxNotices,
  type Component, type SourceMap,
} from '../copyright'

describe('names and holders', () => {
  it.each([
    ['MIT', 'Expat'],
    ['(MIT OR Apache-2.0)', 'Expat or Apache-2.0'],
    ['Apache-2.0 AND MIT', 'Apache-2.0 and Expat'],
  ])('licence %s is %s', (spdx, debian) => expect(debianLicense(spdx)).toBe(debian))

  it.each([
    ['Copyright (c) 2020 Someone', ['2020 Someone']],
    ['MIT License\n\n© 2019 A B\nCopyright notice: see below', ['2019 A B']],
    ['A.ttf: Copyright 2011 X B.ttf: Copyright 2012 Y', ['2011 X', '2012 Y']],
    ['Copyright (C) ______', []],
  ])('holders of %j', (text, holders) => expect(copyrightLines(text)).toEqual(holders))

  it.each([
    ['node_modules/vue/dist/vue.js', 'node_modules/vue'],
    ['node_modules/@sentry/core/build/esm/index.js', 'node_modules/@sentry/core'],
    ['node_modules/htmlparser2/node_modules/entities/lib/index.js', 'node_modules/htmlparser2/node_modules/entities'],
    ['web/App.vue', undefined],
  ])('package of %s', (module, key) => expect(packagePath(module)).toBe(key))
})

const apache = `/*
 * Copyright 2022 Google LLC
 *
 * Licensed under the Apache License, Version 2.0 (the "License");
 */
export const x = 1 // (c) not a notice`

describe('code that a package carries', () => {
  const carrier = 'node_modules/@sentry/replay/build/npm/esm/index.js'
  const map = (sources: [string, string][]): SourceMap => ({ sources: sources.map(([s]) => s), sourcesContent: sources.map(([, c]) => c) })

  it('finds only comments that begin with a notice', () => {
    expect(notices(apache)).toHaveLength(1)
    expect(notices('/* no notice here */\n// Copyright 2001 Z\nlet a')).toEqual(['// Copyright 2001 Z\n'])
  })

  it.each([
    ['its own sources', [['../../../src/index.ts', 'export {}']], []],
    ['a package its map names, with the version it was built with',
      [['../../../../../node_modules/@sentry/rrweb/dist/rrweb.js', '']], ['rrweb, as Sentry builds it (@sentry/rrweb) 2.44.1']],
    ['a monorepo sibling, by the dependency it is published as',
      [['../../../../replay-worker/build/index.js', '']], ['its compression worker (@sentry-internal/replay-worker) 10.0.0']],
    ['a notice, with the holders it names', [['../../../src/getCLS.ts', apache]], ['web-vitals (GoogleChrome/web-vitals): 2022 Google LLC']],
    ['code known by a text only it has',
      [['../../../src/b64.ts', 'var lookup = typeof Uint8Array === "undefined" ? [] : new Uint8Array(256);']], ['base64-arraybuffer (inside rrweb)']],
  ] as [string, [string, string][], string[]][])('%s', (_, sources, names) => {
    const deps = { '@sentry/rrweb': '2.44.1', '@sentry-internal/replay-worker': '10.0.0' }
    const found = carriedBy(carrier, map(sources), deps).map(({ carried, version }) =>
      carried.name.startsWith('web-vitals') ? `${carried.name}: ${carried.copyright.join()}` : `${carried.name}${version === undefined ? '' : ` ${version}`}`)
    expect(found).toEqual(names)
  })

  it.each([
    ['a package nobody described', [['../../../../../node_modules/left-pad/index.js', '']], /carries left-pad/],
    ['a notice nobody described', [['../../../src/x.ts', '/*! Copyright 1999 Unknown Ltd */']], /notice that is not known/],
  ] as [string, [string, string][], RegExp][])('stops at %s', (_, sources, message) => {
    expect(() => carriedBy(carrier, map(sources), {})).toThrow(message)
  })
})

describe('a header-only library', () => {
  it('names the holders of every header compiled in, and of no other', () => {
    const dir = mkdtempSync(join(tmpdir(), 'copyright-'))
    const file = (path: string, text: string) => {
      mkdirSync(dirname(join(dir, path)), { recursive: true })
      writeFileSync(join(dir, path), text)
    }
    file('lib/json.hpp', '// SPDX-FileCopyrightText: 2013 Main Author\n// SPDX-License-Identifier: MIT\n#include <lib/detail/a.hpp>\n#include <vector>\n')
    file('lib/detail/a.hpp', '// SPDX-FileCopyrightText: 2009 Second Author\n#include "b.hpp"\n#include <lib/json.hpp>\n')
    file('lib/detail/b.hpp', '// SPDX-FileCopyrightText: 2008 Third Author\n// SPDX-License-Identifier: MIT\n')
    file('lib/detail/unused.hpp', '// SPDX-FileCopyrightText: 2000 Nobody Included\n')
    const headers = includedHeaders(join(dir, 'lib/json.hpp'))
    expect(headers.map((h) => h.slice(dir.length + 1))).toEqual(['lib/json.hpp', 'lib/detail/a.hpp', 'lib/detail/b.hpp'])
    expect(spdxNotices(['// SPDX-FileCopyrightText: 2013 Main Author\n// SPDX-License-Identifier: MIT',
      '// SPDX-FileCopyrightText: 2009 Second Author\n// SPDX-FileCopyrightText: 2013 Main Author'])).toEqual({
      holders: ['2013 Main Author', '2009 Second Author'], licenses: ['MIT'] })
  })
})

describe('licence texts', () => {
  const component = (license: string, text?: string): Component => ({ files: 'x/*', copyright: [], license, text, comment: '' })
  it('gives each licence named without a text one paragraph', () => {
    const paragraphs = licenceTexts([component('Expat and Apache-2.0 and 0BSD'), component('Expat or MPL-2.0'), component('Zlib', 'its own text')])
    expect(paragraphs.map((p) => p[0]?.[1].split('\n')[0])).toEqual(['0BSD', 'Apache-2.0', 'Expat', 'MPL-2.0'])
    expect(paragraphs[1]?.[0]?.[1]).toContain('/usr/share/common-licenses/Apache-2.0')
  })
  it('stops at a licence it has no text for', () => {
    expect(() => licenceTexts([component('Zlib')])).toThrow(/no licence text for Zlib/)
  })
})
