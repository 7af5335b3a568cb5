// A screen reader asks every text of the page for its attributes (formatting, language); WebKit
// ended the page's process on some texts of the laws and of the library. Every law is read whole,
// as the accessibility tree shows it, and every page of the frame.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, sleep, startApp } from './support/app'
import { walkTree, webProcesses } from './support/atspi'
import { chooseListMode, goTo, waitForStart } from './support/reading'
import { lawByAbbr, readLaws } from './support/readingData'

const laws = readLaws()
// The road traffic rules ended it at the first definition of a list, within a second.
const stvo = laws.find((l) => l.abbr === 'StVO')
if (!stvo) console.warn('the StVO walk is skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')

describe('the accessibility tree of every law', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await waitForStart(app)
    // The whole law on one page: every subdivision is in the tree.
    await chooseListMode(app, { virtual: false, limit: 'vollständig' })
  })
  afterAll(async () => {
    await app?.quit()
  })

  async function open(id: number): Promise<number> {
    await goTo(app, `/law/${id}`)
    await app.waitFor('!!document.querySelector("#LawTextList li[id]") && !document.querySelector("#LawTextList [aria-busy]")', 60_000)
    const [web] = webProcesses(app.pid!)
    expect(web).toBeDefined()
    return web
  }

  it.each(laws.map((l) => [l.abbr, l.id, l.subdivisions.length] as const))('answers every text attribute of %s and lives', async (_abbr, id, count) => {
    const web = await open(id)
    const report = walkTree(app.pid!)
    expect(report.errors).toEqual([])
    expect(report.lost).toBe(false)
    // Each subdivision is a list entry with a heading and its text at least.
    expect(report.texts).toBeGreaterThan(2 * count)
    expect(report.locales.de).toBeGreaterThan(2 * count)
    expect(webProcesses(app.pid!)).toEqual([web])
    expect(await app.execute('return document.querySelectorAll("#LawTextList li[id]").length')).toBe(count)
  }, 300_000)

  // The library's letters (buttons beside the placeholders a template leaves) ended it too.
  it.each(['/', '/laws', '/lawOverview', '/lawScope/germany', '/settings', '/bookmarks', '/history', '/imprint'])(
    'answers every attribute run of every text on %s and lives',
    async (path) => {
      await goTo(app, path)
      // The page's own data (laws, visits, bookmarks) comes after its route.
      await sleep(2000)
      const [web] = webProcesses(app.pid!)
      const report = walkTree(app.pid!, { runs: true })
      expect(report.errors).toEqual([])
      expect(report.runs).toBeGreaterThan(0)
      expect(webProcesses(app.pid!)).toEqual([web])
    },
    120_000,
  )

  it.skipIf(!stvo)('answers every attribute run of every text of the road traffic rules, as a reader moving through them asks', async () => {
    const web = await open(stvo!.id)
    const report = walkTree(app.pid!, { runs: true })
    expect(report.errors).toEqual([])
    expect(report.runs).toBeGreaterThan(report.texts)
    expect(webProcesses(app.pid!)).toEqual([web])
    expect(await app.execute('return document.querySelectorAll("#LawTextList li[id]").length')).toBe(lawByAbbr(laws, 'StVO').subdivisions.length)
  }, 600_000)
})
