import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { bundleModules } from '../bundleModules'

describe('bundleModules', () => {
  const root = mkdtempSync(join(tmpdir(), 'bundle-modules-'))
  afterEach(() => rmSync(root, { recursive: true, force: true }))

  it('lists modules and copied files relative to the project, beside the output folder', () => {
    const web = join(root, 'web')
    mkdirSync(join(web, 'public', 'img'), { recursive: true })
    writeFileSync(join(web, 'public', 'img', 'logo.png'), '')
    writeFileSync(join(web, 'index.html'), '')
    const plugin = bundleModules(root)
    const hooks = plugin as unknown as {
      configResolved: (config: unknown) => void
      generateBundle: (options: unknown, bundle: Record<string, unknown>) => void
    }
    hooks.configResolved({ root: web, publicDir: join(web, 'public'), build: { outDir: '../dist' } })
    hooks.generateBundle({}, {
      'entry.js': {
        type: 'chunk',
        moduleIds: [
          join(web, 'App.vue'),
          join(web, 'App.vue?vue&type=style&index=0&lang.css'),
          join(root, 'node_modules/a/node_modules/b/index.js'),
          '\0vite/preload-helper.js',
          '/img/logo.png',
        ],
      },
      'font.woff2': { type: 'asset', originalFileNames: ['../node_modules/@fontsource/x/files/x-latin.woff2'] },
      'index.html': { type: 'asset', originalFileNames: ['index.html'] },
    })
    expect(JSON.parse(readFileSync(join(root, 'dist.modules.json'), 'utf8'))).toEqual([
      'node_modules/@fontsource/x/files/x-latin.woff2',
      'node_modules/a/node_modules/b/index.js',
      'virtual:vite/preload-helper.js',
      'web/App.vue',
      'web/index.html',
      'web/public/img/logo.png',
    ])
  })
})
