import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { brotliCompressSync, constants, gzipSync } from 'node:zlib'

export interface AssetSize {
  file: string
  raw: number
  brotli: number
  gzip: number
}

function walk(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    return statSync(path).isDirectory() ? walk(path) : [path]
  })
}

/** Sizes of every built file: as built, as the asset table stores it (brotli) and gzip for comparison. */
export function assetSizes(distDir: string): AssetSize[] {
  return walk(distDir).map((path) => {
    const bytes = readFileSync(path)
    return {
      file: relative(distDir, path),
      raw: bytes.length,
      brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
      gzip: gzipSync(bytes, { level: 9 }).length,
    }
  })
}

/** The module script that the page shell loads first. */
export function entryScript(distDir: string): string {
  const html = readFileSync(join(distDir, 'index.html'), 'utf8')
  const match = html.match(/<script type="module"[^>]*src="\/([^"]+)"/)
  if (!match) throw new Error('no entry script in index.html')
  return match[1]
}
