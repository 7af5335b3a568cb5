// Shell benchmark in the real window:
//   QUENDAL_BUILD_DIR=build xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- npx tsx e2e/bench/shell.bench.mts
// Prints the median invoke round trip (page script -> native -> page) over 1,000 small calls and
// the time from process start to the splash page's first paint, for the program and for
// WebKitGTK's MiniBrowser opening the same page from a file, with their ratio.
import { readdirSync, readFileSync, writeFileSync, mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { type App, startApp } from '../support/app.ts'

const runs = Number(process.env.BENCH_RUNS ?? 5)
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

const startTicks = (pid: string | number) =>
  Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[19]) * 10 // 1/100 s ticks -> ms
// Process start times count from boot; this node process's own start ties them to the epoch.
const epochOffset = performance.timeOrigin - startTicks('self')

/** Start of the process named `comm` that runs with this app's home, in ms since the epoch. */
function processStartMs(app: App, comm: string): number {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith(comm)) continue
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${app.home}`)) continue
      return epochOffset + startTicks(pid)
    } catch {
      /* gone meanwhile */
    }
  }
  throw new Error(`no ${comm} process found`)
}

/** Epoch ms of the page's first contentful paint (or of the first frame after load). */
async function firstPaintMs(app: App): Promise<number> {
  await app.waitFor('document.readyState === "complete"')
  return app.executeAsync<number>(`
    for (let i = 0; i < 100; i++) {
      const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')
        ?? performance.getEntriesByType('paint')[0]
      if (paint) return performance.timeOrigin + paint.startTime
      await new Promise((ok) => setTimeout(ok, 20))
    }
    throw new Error('no paint entry')`)
}

const results: Record<string, string> = {}

// Round trip: 20 batches of 50 sequential calls; the timer in the page is too coarse for one call.
let app = await startApp()
let snapshot = ''
try {
  await app.waitFor('!!window.__QUENDAL_IPC__ && document.readyState === "complete"')
  await new Promise((ok) => setTimeout(ok, 3000)) // let the start page settle
  const perCall = await app.executeAsync<number[]>(`
    const ipc = window.__QUENDAL_IPC__
    for (let i = 0; i < 50; i++) await ipc.invoke('plugin:app|version')
    const out = []
    for (let b = 0; b < 20; b++) {
      const t0 = performance.now()
      for (let i = 0; i < 50; i++) await ipc.invoke('plugin:app|version')
      out.push((performance.now() - t0) / 50)
    }
    return out`)
  results['invoke round trip, median of 1000 calls (ms)'] = median(perCall).toFixed(3)
  // The same trip through WebKit's message handler alone, without our script or dispatch.
  const floor = await app.executeAsync<number>(`
    const h = window.webkit.messageHandlers.quendal
    const t0 = performance.now()
    for (let i = 0; i < 1000; i++) await h.postMessage('{"cmd":"__quendal_ready"}')
    return (performance.now() - t0) / 1000`)
  results['message handler alone, mean of 1000 calls (ms)'] = floor.toFixed(3)
  // The splash page as rendered, with its style sheets inline, for MiniBrowser to open from a file.
  await app.navigate('quendal://localhost/splashscreen')
  await app.waitFor('document.body.innerText.trim().length > 0')
  snapshot = await app.executeAsync<string>(`
    let css = ''
    for (const link of document.querySelectorAll('link[rel=stylesheet]')) css += await (await fetch(link.href)).text()
    const doc = document.documentElement.cloneNode(true)
    doc.querySelectorAll('script, link').forEach((n) => n.remove())
    const style = document.createElement('style'); style.textContent = css; doc.querySelector('head').append(style)
    return '<!doctype html>' + doc.outerHTML`)
} finally {
  await app.quit()
}
const file = join(mkdtempSync(join(tmpdir(), 'quendal-bench-')), 'splashscreen.html')
writeFileSync(file, snapshot)

const ours: number[] = []
const theirs: number[] = []
for (let i = 0; i < runs; i++) {
  app = await startApp()
  try {
    ours.push((await firstPaintMs(app)) - processStartMs(app, 'quendal'))
  } finally {
    await app.quit()
  }
  app = await startApp({ binary: miniBrowser, args: ['--automation'] })
  try {
    await app.navigate(`file://${file}`)
    theirs.push((await firstPaintMs(app)) - processStartMs(app, 'MiniBrowser'))
  } finally {
    await app.quit()
  }
}
results[`start to first paint, program, median of ${runs} (ms)`] = median(ours).toFixed(0)
results[`start to first paint, MiniBrowser from a file, median of ${runs} (ms)`] = median(theirs).toFixed(0)
results['start-up ratio (program / MiniBrowser)'] = (median(ours) / median(theirs)).toFixed(2)
for (const [key, value] of Object.entries(results)) console.log(`${key.padEnd(62)} ${value}`)
