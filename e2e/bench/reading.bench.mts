// Reader benchmark in the real window, on the largest law of the shipped database.
//   QUENDAL_BUILD_DIR=build xvfb-run -a dbus-run-session -- npx tsx e2e/bench/reading.bench.mts
// With QUENDAL_BENCH_ONE_CORE=1 the program runs on one CPU beside a busy loop (a slow machine).
// Prints: navigation to first painted subdivision per list mode, index load, median search
// keystroke, and the web process's memory after opening the law (resident and proportional, and
// their growth from the library page in the same run), also for a law as long as the civil code. With the virtual scroller the
// first paint is the median of three fresh starts, beside an anchor from the same run: the
// largest law without a large table, which shows the reader's cost apart from the table's.
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { type App, buildDir, startApp } from '../support/app.ts'
import { LONG_LAW_ABBR, longLawTree } from '../support/longLaw.ts'
import { chooseListMode, goTo, sleep, waitForStart } from '../support/reading.ts'
import { type LawData, largestLaw, lawByAbbr, readLaws } from '../support/readingData.ts'
import { busyLoop } from '../support/slowMachine.ts'

const laws = readLaws()
const law = largestLaw(laws)
const cells = (content: string) => (content.match(/<entry[\s>/]/g) ?? []).length
const anchor = largestLaw(laws.filter((l) => l !== law && l.subdivisions.every((s) => cells(s.content) <= 60)))
const query = 'Freiheitsstrafe'
const RUNS = 3
// The ratio of the longest law to the Grundgesetz is near the machine's noise: more runs for it.
const RATIO_RUNS = 5

/**
 * Resident and proportional memory (kB) of the web processes started for this app's home
 * directory. The proportional share also moves with other programs that map the same libraries.
 */
function webProcessKb(app: App): { rss: number; pss: number } {
  const total = { rss: 0, pss: 0 }
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${app.home}`)) continue
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      total.rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0)
      total.pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0)
    } catch {
      /* gone meanwhile */
    }
  }
  return total
}

/**
 * Once a law has been opened from the library page (the memory there is `before`): the index's
 * answer and load, the web process's memory when the law has come whole, and the search
 * keystrokes.
 */
async function afterOpening(app: App, before: { rss: number; pss: number }, label: string): Promise<void> {
  await app.waitFor('performance.getEntriesByName("law-index-load").length > 0', 30_000)
  results[`index answer from the native side${label} (ms)`] = (await measures(app, 'law-index-fetch'))[0].toFixed(1)
  results[`index load${label}: parse and deserialise (ms)`] = (await measures(app, 'law-index-load'))[0].toFixed(1)
  // The rest of a long law's list comes after its first paint.
  await sleep(2000)
  const after = webProcessKb(app)
  const mb = (kb: number) => (kb / 1024).toFixed(0)
  results[`web process memory after opening${label}, RSS / PSS (MB)`] = `${mb(after.rss)} / ${mb(after.pss)}`
  results[`web process memory growth on opening${label}, RSS / PSS (MB)`] = `${mb(after.rss - before.rss)} / ${mb(after.pss - before.pss)}`
  const field = await app.find('#SecondaryNavSearch input')
  await app.click(field)
  for (const key of query) await app.type(field, key)
  await sleep(300)
  const times = await measures(app, 'law-search')
  results[`search keystroke${label}, median of ${times.length} (ms)`] = median(times).toFixed(2)
  results[`search keystroke${label}, max (ms)`] = Math.max(...times).toFixed(2)
}

/**
 * Navigates in the page and answers the milliseconds until the first entry has been painted (the
 * frame callback after the frame that drew it) and until no table is still drawing its rows.
 */
async function firstPaint(app: App, id: number): Promise<{ paint: number; whole: number }> {
  return app.executeAsync<{ paint: number; whole: number }>(`
    const started = performance.now()
    history.pushState(null, '', args[0]); dispatchEvent(new PopStateEvent('popstate', { state: null }))
    const frame = () => new Promise((ok) => requestAnimationFrame(ok))
    while (!document.querySelector('#LawTextList li[id]')) await frame()
    await frame()
    const paint = performance.now() - started
    while (document.querySelector('#LawTextList [aria-busy]')) await frame()
    return { paint, whole: performance.now() - started }`, `/law/${id}`)
}

/** A fresh program with the library shown and settled, as a user opens a law from it. */
async function freshLibrary(app: App, abbr: string): Promise<App> {
  const fresh = await app.restart()
  await waitForStart(fresh)
  await goTo(fresh, '/laws')
  await fresh.waitFor(`!!document.getElementById('link_${abbr}')`)
  await sleep(1000)
  return fresh
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const measures = (app: App, name: string) =>
  app.execute<number[]>('return performance.getEntriesByName(arguments[0]).map((m) => m.duration)', name)

const results: Record<string, string> = {
  law: `${law.abbr} (${law.subdivisions.length} subdivisions, ${cells(law.subdivisions[0].content)} cells in the first)`,
  anchor: `${anchor.abbr} (${anchor.subdivisions.length} subdivisions, no table over 60 cells)`,
}
/**
 * Opens the law and answers the longest gap between two frames in the 2 s after, from the
 * timestamps of a requestAnimationFrame loop started before the navigation.
 */
async function longestFrameGap(app: App, id: number): Promise<number> {
  return app.executeAsync<number>(`
    const stamps = []
    const started = performance.now()
    const tick = (t) => { stamps.push(t); if (t - started < 2000) requestAnimationFrame(tick) }
    requestAnimationFrame(tick)
    history.pushState(null, '', args[0]); dispatchEvent(new PopStateEvent('popstate', { state: null }))
    while (performance.now() - started < 2100) await new Promise((ok) => setTimeout(ok, 50))
    return Math.max(...stamps.slice(1).map((t, i) => t - stamps[i]))`, `/law/${id}`)
}

/** The longest frame gap after opening a law, median of RUNS fresh openings. */
async function longestFrameGapRuns(measured: LawData, label: string): Promise<void> {
  const gaps: number[] = []
  for (let run = 0; run < RUNS; run++) {
    app = await freshLibrary(app, measured.abbr)
    gaps.push(await longestFrameGap(app, measured.id))
  }
  results[`longest frame gap in 2 s after opening${label}, median of ${RUNS} (ms)`] =
    `${median(gaps).toFixed(1)} (${gaps.map((g) => g.toFixed(0)).join(', ')})`
}

const oneCore = process.env.QUENDAL_BENCH_ONE_CORE === '1'
const stopLoop = oneCore ? busyLoop('0') : () => {}
if (oneCore) results.machine = 'one CPU beside a busy loop'
let app = await startApp(oneCore ? { cpus: '0' } : {})
// The program tree with the long law, made for the last figures.
let tree: string | undefined
try {
  await waitForStart(app)
  for (const [name, mode] of [
    ['virtual scroller', { virtual: true, limit: '50' }],
    ['pages of 50', { virtual: false, limit: '50' }],
    ['all items', { virtual: false, limit: 'vollständig' }],
  ] as const) {
    await chooseListMode(app, mode)
    // Fresh programs, so that every opening is a first one. The scroller's figure is the median
    // of RUNS, taken in turns with the anchor's.
    const lawRuns: { paint: number; whole: number }[] = []
    const anchorRuns: number[] = []
    for (let run = 0; run < (mode.virtual ? RUNS : 1); run++) {
      if (mode.virtual) {
        app = await freshLibrary(app, anchor.abbr)
        anchorRuns.push((await firstPaint(app, anchor.id)).paint)
      }
      app = await freshLibrary(app, law.abbr)
      const before = webProcessKb(app)
      lawRuns.push(await firstPaint(app, law.id))
      if (run > 0) continue
      await app.waitFor('performance.getEntriesByName("law-index-load").length > 0', 20_000)
      if (mode.virtual) await afterOpening(app, before, '')
    }
    const of = mode.virtual ? `, median of ${RUNS}` : ''
    results[`first paint, ${name}${of} (ms)`] = median(lawRuns.map((r) => r.paint)).toFixed(1)
    results[`all table rows drawn, ${name}${of} (ms)`] = median(lawRuns.map((r) => r.whole)).toFixed(1)
    if (mode.virtual) results[`first paint, ${name}, anchor ${anchor.abbr}${of} (ms)`] = median(anchorRuns).toFixed(1)
  }
  // Whether loading the search index holds up the page: the longest frame gap after opening,
  // median of RUNS fresh openings with the virtual scroller, beside the anchor's (whose text
  // draws no large table, so its gaps are the index's and the reader's own).
  await chooseListMode(app, { virtual: true, limit: '50' })
  for (const [label, measured] of [['', law], [`, anchor ${anchor.abbr}`, anchor]] as const) await longestFrameGapRuns(measured, label)
  // First paint of the law with the most subdivisions beside the Grundgesetz, with the virtual
  // scroller, in turns on fresh programs: the first screen should not wait for the whole law.
  // Once on the shipped laws, once on a tree of its own with a law as long as the civil code.
  await chooseListMode(app, { virtual: true, limit: '50' })
  const ratio = async (from: LawData[], tree: string) => {
    const longest = from.reduce((a, b) => (b.subdivisions.length > a.subdivisions.length ? b : a))
    const gg = from.find((l) => l.abbr === 'GG')
    if (!gg || longest === gg) return
    const runs: Record<'longest' | 'gg', number[]> = { longest: [], gg: [] }
    for (let run = 0; run < RATIO_RUNS; run++) {
      for (const [key, which] of [['gg', gg], ['longest', longest]] as const) {
        app = await freshLibrary(app, which.abbr)
        runs[key].push((await firstPaint(app, which.id)).paint)
      }
    }
    const [a, b] = [median(runs.longest), median(runs.gg)]
    results[`${tree}: first paint, ${longest.abbr} (${longest.subdivisions.length} subdivisions), median of ${RATIO_RUNS} (ms)`] =
      `${a.toFixed(1)} (${runs.longest.map((r) => r.toFixed(0)).join(', ')})`
    results[`${tree}: first paint, GG (${gg.subdivisions.length} subdivisions), same run (ms)`] =
      `${b.toFixed(1)} (${runs.gg.map((r) => r.toFixed(0)).join(', ')})`
    results[`${tree}: first paint ratio ${longest.abbr} / GG`] = (a / b).toFixed(2)
  }
  await ratio(laws, 'shipped laws')
  const lawsDir = process.env.QUENDAL_LAWS_DIR ?? resolve(import.meta.dirname, '../../../shared/laws/gii')
  if (existsSync(join(lawsDir, 'stgb.xml'))) {
    tree = longLawTree(buildDir(), lawsDir)
    process.env.QUENDAL_BUILD_DIR = tree
    const long = readLaws()
    await ratio(long, 'long law')
    const longLaw = lawByAbbr(long, LONG_LAW_ABBR)
    await longestFrameGapRuns(longLaw, `, ${LONG_LAW_ABBR}`)
    // Its memory, from the library page of a fresh program to the law come whole, in one run.
    app = await freshLibrary(app, LONG_LAW_ABBR)
    const before = webProcessKb(app)
    await firstPaint(app, longLaw.id)
    await afterOpening(app, before, `, ${LONG_LAW_ABBR} (${longLaw.subdivisions.length} subdivisions)`)
  }
} finally {
  await app.quit()
  stopLoop()
  if (tree) rmSync(tree, { recursive: true, force: true })
}
for (const [key, value] of Object.entries(results)) console.log(`${key.padEnd(55)} ${value}`)
