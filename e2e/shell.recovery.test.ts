// The page's process can end (a fault in WebKit, the system's memory killer): the window loads the
// page again where it was and says so, and gives up after three ends within a minute. The
// driver's session ends with the page, so what comes back is read as a screen reader reads it.
import { afterEach, describe, expect, it } from 'vitest'
import { type App, sleep, startApp } from './support/app'
import { type PageState, pageState, screenshotDisplay, webProcesses } from './support/atspi'
import { dialogOpen, tabTo } from './support/focus'
import { chooseListMode, followTocEntry, goTo, waitForStart } from './support/reading'
import { isTocLeaf, lawByAbbr, parentChain, readLaws } from './support/readingData'

const laws = readLaws()
const stvo = laws.find((l) => l.abbr === 'StVO')
if (!stvo) console.warn('recovery tests skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')
const RESTARTED = 'Die Anzeige wurde unerwartet beendet und neu gestartet. Ihre Lesezeichen und Einstellungen sind erhalten.'
const ENDED = 'Die Anzeige wurde mehrfach unerwartet beendet'

/** Ends the page's process and waits for the window to start the next one. */
async function endPage(app: App): Promise<void> {
  const [web] = webProcesses(app.pid!)
  expect(web).toBeDefined()
  process.kill(web, 'SIGKILL')
  for (let i = 0; i < 100; i++) {
    const now = webProcesses(app.pid!)
    if (now.length > 0 && !now.includes(web)) return
    await sleep(100)
  }
  throw new Error('no new web process')
}

/** Reads the page over AT-SPI until `done` holds for what it finds. */
async function pageWhen(app: App, done: (page: PageState) => boolean, timeoutMs = 30_000): Promise<PageState> {
  const end = Date.now() + timeoutMs
  for (;;) {
    const page = pageState(app.pid!)
    if (done(page)) return page
    if (Date.now() > end) throw new Error(`the page did not come back as expected: ${JSON.stringify(page).slice(0, 3000)}`)
    await sleep(500)
  }
}

describe.skipIf(!stvo)('a page whose process ends', () => {
  let app: App | undefined
  afterEach(async () => {
    await app?.quit()
    app = undefined
  })

  it('comes back at the subdivision it showed, with its settings and bookmarks, says so, and after three ends in a minute says what to do', async () => {
    app = await startApp()
    await waitForStart(app)
    const law = stvo!
    const rows = law.subdivisions
    // A saved setting (25 to a page) and a saved bookmark of another law.
    await chooseListMode(app, { virtual: false, limit: '25' })
    const other = lawByAbbr(laws, laws.find((l) => l.id !== law.id && /^[\w-]+$/.test(l.abbr))!.abbr)
    await goTo(app, '/laws')
    await app.waitFor(`!!document.querySelector('button[aria-label="${other.abbr}: ohne Lesezeichen"]')`)
    await app.click(await app.find(`button[aria-label="${other.abbr}: ohne Lesezeichen"]`))
    await app.waitFor(`!!document.querySelector('button[aria-label="${other.abbr}: Lesezeichen gesetzt"]')`)
    // A subdivision on the second page, reached through the table of contents.
    const leaf = rows.find((r, i) => i >= 30 && isTocLeaf(rows, r))!
    await goTo(app, `/law/${law.id}`)
    await app.waitFor('!!document.querySelector("#LawTextList li[id]") && !!document.querySelector("#TableOfContentsButton")', 20_000)
    // A search under way when the page ends (its first hit is shown, then the reader moves on).
    await app.type(await app.find('#SecondaryNavSearch input'), 'Fahrzeug')
    await app.waitFor('document.getElementById("SearchResults")?.getAttribute("aria-label") !== "0 Suchergebnisse"')
    await followTocEntry(app, leaf, parentChain(rows, leaf))
    await app.waitFor(`document.activeElement?.id === '${leaf.id}'`)
    expect(await app.execute('return document.querySelector("#SecondaryNavSearch input").value')).toBe('Fahrzeug')
    await sleep(500)
    const program = app.pid!

    await endPage(app)
    const back = await pageWhen(app, (p) => p.alerts.includes(RESTARTED) && p.focused?.id === String(leaf.id))
    // The second page of 25.
    expect(back.subdivisions).toEqual(rows.slice(25, 50).map((r) => r.id))
    expect(back.entries.find((e) => e.name === 'Paragraphensuche')?.text).toBe('')
    expect(back.links).toContainEqual({ name: other.abbr, uri: `quendal://localhost/law/${other.id}` })
    expect(back.headings).toContain(law.title)
    screenshotDisplay('recovery-restarted')

    // The second end within the minute comes back too; the third gives up.
    await endPage(app)
    await pageWhen(app, (p) => p.alerts.includes(RESTARTED) && p.focused?.id === String(leaf.id))
    await endPage(app)
    const ended = await pageWhen(app, (p) => p.headings.includes(ENDED))
    expect(ended.links).toEqual([{ name: 'Zur Startseite', uri: 'quendal://localhost/' }])
    expect(ended.focused?.role).toBe('heading')
    screenshotDisplay('recovery-ended')
    expect(webProcesses(program).length).toBe(1)
  }, 240_000)

  it('comes back without the dialog that was open', async () => {
    app = await startApp()
    await waitForStart(app)
    await goTo(app, '/')
    await app.execute('document.querySelector("main").focus()')
    await tabTo(app, 'Zurücksetzen')
    await app.keys(['Enter'])
    await dialogOpen(app)
    expect(pageState(app.pid!).dialogs).toBe(1)
    await endPage(app)
    const back = await pageWhen(app, (p) => p.alerts.includes(RESTARTED))
    expect(back.dialogs).toBe(0)
  }, 120_000)
})
