// Reader benchmark in the real window, on the largest law of the shipped database.
//   QUENDAL_BUILD_DIR=build xvfb-run -a dbus-run-session -- npx tsx e2e/bench/reading.bench.mts
// Prints: navigation to first painted subdivision per list mode, index load, median search
// keystroke, and the web process's memory after opening the law.
import { readdirSync, readFileSync } from 'node:fs'
import { type App, startApp } from '../support/app.ts'
import { chooseListMode, goTo, sleep, waitForStart } from '../support/reading.ts'
import { largestLaw, readLaws } from '../support/readingData.ts'

const law = largestLaw(readLaws())
const query = 'Freiheitsstrafe'

/** Resident memory (kB) of the web processes started for this app's home directory. */
function webProcessKb(app: App): number {
  let total = 0
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${app.home}`)) continue
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0)
    } catch {
      /* gone meanwhile */
    }
  }
  return total
}

/** Navigates in the page and answers the milliseconds until the first entry has been painted. */
async function firstPaint(app: App): Promise<number> {
  return app.executeAsync<number>(`
    const started = performance.now()
    history.pushState(null, '', args[0]); dispatchEvent(new PopStateEvent('popstate', { state: null }))
    const frame = () => new Promise((ok) => requestAnimationFrame(ok))
    while (!document.querySelector('#LawTextList li[id]')) await frame()
    await frame()
    return performance.now() - started`, `/law/${law.id}`)
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const measures = (app: App, name: string) =>
  app.execute<number[]>('return performance.getEntriesByName(arguments[0]).map((m) => m.duration)', name)

const results: Record<string, string> = { law: `${law.abbr} (${law.subdivisions.length} subdivisions)` }
let app = await startApp()
try {
  await waitForStart(app)
  for (const [name, mode] of [
    ['virtual scroller', { virtual: true, limit: '50' }],
    ['pages of 50', { virtual: false, limit: '50' }],
    ['all items', { virtual: false, limit: 'vollständig' }],
  ] as const) {
    await chooseListMode(app, mode)
    // A fresh program, so every mode loads the law as a first opening does.
    app = await app.restart()
    await waitForStart(app)
    // The law is opened from the library once that has settled, as a user does.
    await goTo(app, '/laws')
    await app.waitFor(`!!document.getElementById('link_${law.abbr}')`)
    await sleep(1000)
    const before = webProcessKb(app)
    results[`first paint, ${name} (ms)`] = (await firstPaint(app)).toFixed(1)
    await app.waitFor('performance.getEntriesByName("law-index-load").length > 0', 20_000)
    if (mode.virtual) {
      results['index answer from the native side (ms)'] = (await measures(app, 'law-index-fetch'))[0].toFixed(1)
      results['index load: parse and deserialise (ms)'] = (await measures(app, 'law-index-load'))[0].toFixed(1)
      await sleep(500)
      results['web process memory after opening (MB)'] = (webProcessKb(app) / 1024).toFixed(0)
      results['web process memory growth (MB)'] = ((webProcessKb(app) - before) / 1024).toFixed(0)
      const field = await app.find('#SecondaryNavSearch input')
      await app.click(field)
      for (const key of query) await app.type(field, key)
      await sleep(300)
      const times = await measures(app, 'law-search')
      results[`search keystroke, median of ${times.length} (ms)`] = median(times).toFixed(2)
      results['search keystroke, max (ms)'] = Math.max(...times).toFixed(2)
    }
  }
} finally {
  await app.quit()
}
for (const [key, value] of Object.entries(results)) console.log(`${key.padEnd(45)} ${value}`)
