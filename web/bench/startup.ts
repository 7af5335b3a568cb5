// Start-up figures of the web interface in the real window, and the size of the built assets.
//   QUENDAL_BUILD_DIR=build xvfb-run -a npm run bench:web [-- runs]
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { startApp } from '../../e2e/support/app'
import { assetSizes, entryScript } from './assetSizes'

const kB = (n: number) => `${(n / 1024).toFixed(1)} kB`
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]

interface Marks {
  'quendal:script-start': number
  'quendal:splash-final': number
  'quendal:init-done': number
  'quendal:frame-ready': number
  'quendal:start-painted': number
}

async function oneRun(): Promise<Marks> {
  const app = await startApp()
  try {
    await app.waitFor('performance.getEntriesByName("quendal:start-painted").length > 0', 30_000)
    return await app.execute<Marks>(`
      const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN
      return Object.fromEntries(['quendal:script-start', 'quendal:splash-final', 'quendal:init-done', 'quendal:frame-ready', 'quendal:start-painted'].map((n) => [n, at(n)]))`)
  } finally {
    await app.quit()
  }
}

function printSizes(distDir: string) {
  const sizes = assetSizes(distDir)
  const entry = entryScript(distDir)
  const sum = (key: 'raw' | 'brotli' | 'gzip', list = sizes) => list.reduce((n, s) => n + s[key], 0)
  const e = sizes.find((s) => s.file === entry)!
  const scripts = sizes.filter((s) => s.file.endsWith('.js'))
  console.log(`assets in ${distDir}: ${sizes.length} files`)
  console.log(`  all files      ${kB(sum('raw'))} built, ${kB(sum('brotli'))} brotli, ${kB(sum('gzip'))} gzip`)
  console.log(`  scripts (${scripts.length})   ${kB(sum('raw', scripts))} built, ${kB(sum('brotli', scripts))} brotli`)
  console.log(`  entry script   ${entry}: ${kB(e.raw)} built, ${kB(e.brotli)} brotli, ${kB(e.gzip)} gzip (aim: under 150 kB compressed)`)
}

const runs = Number(process.argv[2] ?? 5)
const buildDir = process.env.QUENDAL_BUILD_DIR
const distDir = [buildDir && join(buildDir, 'web-dist'), join(import.meta.dirname, '../../dist/web')].find(
  (d): d is string => !!d && existsSync(join(d, 'index.html')),
)
if (distDir) printSizes(distDir)
else console.log('no built web interface found (run npm run build:web)')

if (buildDir) {
  const results: Marks[] = []
  for (let i = 0; i < runs; i++) results.push(await oneRun())
  const span = (from: keyof Marks, to: keyof Marks) => results.map((m) => m[to] - m[from])
  const show = (label: string, xs: number[]) =>
    console.log(`  ${label.padEnd(44)} median ${median(xs).toFixed(0)} ms  (${xs.map((x) => x.toFixed(0)).join(', ')})`)
  console.log(`start-up in the real window, ${runs} runs:`)
  show('page start to first script', results.map((m) => m['quendal:script-start']))
  show('first script to splash page final state', span('quendal:script-start', 'quendal:splash-final'))
  show('splash final state to start page painted', span('quendal:splash-final', 'quendal:start-painted'))
  show('"initDone" to start page painted (aim 300)', span('quendal:init-done', 'quendal:start-painted'))
  show('  of it: "initDone" to frame set up', span('quendal:init-done', 'quendal:frame-ready'))
  show('  of it: frame set up to start page painted', span('quendal:frame-ready', 'quendal:start-painted'))
} else {
  console.log('QUENDAL_BUILD_DIR not set: no start-up figures')
}
