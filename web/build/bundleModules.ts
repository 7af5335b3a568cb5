import { existsSync, writeFileSync } from 'node:fs'
import { isAbsolute, join, relative, resolve } from 'node:path'
import type { Plugin } from 'vite'

/** Where the file of a module id or copied file's name lies, as seen from `root`; "virtual:" for the bundler's own. */
export function listedId(id: string, root: string, webRoot: string, publicDir: string): string {
  const path = id.replace(/\?.*$/, '')
  if (path.startsWith('\0')) return `virtual:${path.slice(1)}`
  // Copied files are named relative to the web folder; "/img/logo.png" is the public folder's.
  const candidates = isAbsolute(path) ? [path, join(publicDir, path)] : [join(webRoot, path)]
  return relative(root, candidates.find((c) => existsSync(c)) ?? candidates[0] ?? path)
}

/**
 * Lists what the bundle is made of: every module of its scripts and every file it copied from a
 * package (the fonts), relative to `root`. The package's licence file is made from it, so the list
 * lies beside the output folder ("<outDir>.modules.json") and is not served.
 */
export function bundleModules(root: string): Plugin {
  let outDir = ''
  let webRoot = ''
  let publicDir = ''
  return {
    name: 'quendal-bundle-modules',
    apply: 'build',
    configResolved(config) {
      webRoot = config.root
      publicDir = config.publicDir
      outDir = resolve(config.root, config.build.outDir)
    },
    generateBundle(_, bundle) {
      const modules = new Set<string>()
      for (const item of Object.values(bundle)) {
        const ids = item.type === 'chunk' ? item.moduleIds : item.originalFileNames
        for (const id of ids) modules.add(listedId(id, root, webRoot, publicDir))
      }
      writeFileSync(`${outDir}.modules.json`, `${JSON.stringify([...modules].sort(), null, 1)}\n`)
    },
  }
}
