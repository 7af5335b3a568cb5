// Shell benchmark in the real window:
//   QUENDAL_BUILD_DIR=build xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- npx tsx e2e/bench/shell.bench.mts
// Prints the median invoke round trip (page script -> native -> page) over 1,000 small calls, and
// how long the start page takes to reach the screen, read from the pixels the X server shows
// (e2e/bench/framewatch.c): from process start, and from "initDone", for the program as it chooses
// its rendering path, for each rendering path forced, and for WebKitGTK's MiniBrowser opening a
// copy of the same start page from a file, in the same run.
import { readdirSync, readFileSync, writeFileSync, mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { type App, sleep, startApp } from '../support/app.ts'
import { arrival, buildWatcher, FrameWatch, share, type Frame } from './screenFrames.ts'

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

/** Ends what is left of a run (MiniBrowser stays open after its session): the processes with its home. */
function endLeftovers(app: App) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${app.home}`)) process.kill(Number(pid))
    } catch {
      /* gone meanwhile, or not ours */
    }
  }
}

// The sidebar's head (primary 800, in both themes) is on the start page and not on the splash page.
const isStartPage = (f: Frame) => share(f, '14204a') > 0.01

const startPageShown = 'location.pathname === "/" && !!document.getElementById("NavigationSidebar")'
// The page has settled once the screen stays unchanged this long (late small changes, such as the
// visit list, have reached it; a slow compositor has painted).
const quietMs = 1500

const results: Record<string, string> = {}

const watcher = buildWatcher()
// The screen without any window, as the runs must find it.
const emptyScreen = (await (await FrameWatch.start(watcher)).stop())[0]

// Round trip: 20 batches of 50 sequential calls; the timer in the page is too coarse for one call.
let app = await startApp()
let snapshot = ''
try {
  await app.waitFor(startPageShown, 30_000)
  await sleep(3000) // let the start page settle
  const perCall = await app.executeAsync<number[]>(`
    const ipc = window.__QUENDAL_IPC__
    for (let i = 0; i < 50; i++) await ipc.invokeUnparsed('plugin:app|version')
    const out = []
    for (let b = 0; b < 20; b++) {
      const t0 = performance.now()
      for (let i = 0; i < 50; i++) await ipc.invokeUnparsed('plugin:app|version')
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
  // The start page as rendered, without scripts, its style sheet, fonts and images inline, for
  // MiniBrowser to open from a file.
  snapshot = await app.executeAsync<string>(`
    const dataUrl = async (url) => {
      const blob = await (await fetch(url)).blob()
      return await new Promise((ok) => { const r = new FileReader(); r.onload = () => ok(r.result); r.readAsDataURL(blob) })
    }
    let css = ''
    for (const link of document.querySelectorAll('link[rel=stylesheet]')) {
      let text = await (await fetch(link.href)).text()
      for (const m of [...new Set(text.match(/url\\((?!["']?data:)[^)]+\\)/g) ?? [])]) {
        const target = new URL(m.slice(4, -1).replace(/["']/g, ''), link.href).href
        text = text.split(m).join('url(' + await dataUrl(target) + ')')
      }
      css += text
    }
    const doc = document.documentElement.cloneNode(true)
    doc.querySelectorAll('script, link').forEach((n) => n.remove())
    for (const img of doc.querySelectorAll('img')) img.setAttribute('src', await dataUrl(img.src))
    const style = document.createElement('style'); style.textContent = css; doc.querySelector('head').append(style)
    return '<!doctype html>' + doc.outerHTML`)
} finally {
  await app.quit()
}
const file = join(mkdtempSync(join(tmpdir(), 'quendal-bench-')), 'start.html')
writeFileSync(file, snapshot)


interface Timing {
  fromStart: number
  fromInitDone?: number
  /** when the page heard "initDone", from process start: work moved before it shows here */
  initDone?: number
}

/** One start, watched from before the process exists until the page has settled on the screen. */
async function watchedStart(start: () => Promise<App>, comm: string, open: (app: App) => Promise<number | undefined>): Promise<Timing> {
  const watch = await FrameWatch.start(watcher)
  let shown: App | undefined
  try {
    await watch.blank(emptyScreen)
    shown = await start()
    const initDone = await open(shown)
    // The page being in the document is not the page on the screen.
    await watch.until(isStartPage)
    await watch.settled(quietMs)
    const frames = await watch.stop()
    const page = arrival(frames, isStartPage)
    const started = processStartMs(shown, comm)
    return {
      fromStart: page.at - started,
      fromInitDone: initDone === undefined ? undefined : page.at - initDone,
      initDone: initDone === undefined ? undefined : initDone - started,
    }
  } finally {
    await watch.stop()
    await shown?.quit()
    if (shown) endLeftovers(shown)
  }
}

const program = (env: Record<string, string>) => () =>
  watchedStart(
    () => startApp({ env }),
    'quendal',
    async (a) => {
      await a.waitFor(startPageShown, 30_000)
      return a.execute<number>('return performance.timeOrigin + performance.getEntriesByName("quendal:init-done")[0].startTime')
    },
  )
const mini = (env: Record<string, string>) => () =>
  watchedStart(
    () => startApp({ binary: miniBrowser, args: ['--automation'], env }),
    'MiniBrowser',
    async (a) => {
      await a.navigate(`file://${file}`)
      await a.waitFor('document.readyState === "complete"')
      return undefined
    },
  )

// An explicit WebKit environment wins over the program's own choice, so each path can be forced.
const variants: [string, () => Promise<Timing>][] = [
  ['program, its own choice', program({})],
  ['program, CPU painting, composited', program({ WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '0' })],
  ['program, CPU painting, no compositing', program({ WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' })],
  ['program, accelerated (GL)', program({ WEBKIT_SKIA_ENABLE_CPU_RENDERING: '0', WEBKIT_DISABLE_COMPOSITING_MODE: '0' })],
  ['MiniBrowser, its default', mini({})],
  ['MiniBrowser, CPU painting', mini({ WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' })],
]
const timings = new Map<string, Timing[]>(variants.map(([name]) => [name, []]))
// Interleaved, so that a slow stretch of the machine hits every variant alike.
for (let i = 0; i < runs; i++) {
  for (const [name, run] of variants) timings.get(name)!.push(await run())
}

const ms = (xs: number[]) => `${median(xs).toFixed(0)}  (${xs.map((x) => x.toFixed(0)).join(', ')})`
for (const [name, list] of timings) {
  results[`${name}: start to start page on screen (ms)`] = ms(list.map((t) => t.fromStart))
  const fromInit = list.map((t) => t.fromInitDone).filter((x): x is number => x !== undefined)
  if (fromInit.length > 0) results[`${name}: "initDone" to start page on screen (ms, aim < 300)`] = ms(fromInit)
  const initDone = list.map((t) => t.initDone).filter((x): x is number => x !== undefined)
  if (initDone.length > 0) results[`${name}: start to "initDone" in the page (ms)`] = ms(initDone)
}
const fromStart = (name: string) => median(timings.get(name)!.map((t) => t.fromStart))
const ours = fromStart('program, its own choice')
// Against MiniBrowser at its fastest here, so that the program's own choice of path earns nothing.
const theirs = Math.min(fromStart('MiniBrowser, its default'), fromStart('MiniBrowser, CPU painting'))
results['start-up ratio, program / faster MiniBrowser (aim <= 1.10)'] = (ours / theirs).toFixed(2)
results['start-up ratio, program / MiniBrowser as it comes'] = (ours / fromStart('MiniBrowser, its default')).toFixed(2)
for (const [key, value] of Object.entries(results)) console.log(`${key.padEnd(76)} ${value}`)
// The driver's children may hold the event loop open.
process.exit(0)
