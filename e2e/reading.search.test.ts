import { describe, expect, it } from 'vitest'
import { goTo, readerForTests } from './support/reading'
import { lawByAbbr, readLaws } from './support/readingData'

// What a student types into the search of a law, signs of the engine's query language included,
// typed key by key: never an error of the page, never the hits of an earlier keystroke.
const laws = readLaws()
const ready = laws.some((l) => l.abbr === 'GKG')
if (!ready) console.warn('search window test skipped: build the resource database with -DQUENDAL_LAWS_DIR=<shared>/laws/gii')

const counter = `([...document.querySelectorAll('#SearchResults span')].map((s) => s.textContent.trim()).find((t) => /^\\d+ \\/ \\d+$/.test(t)) ?? '')`
const line = 'document.querySelector("#SearchResults [aria-live]")?.textContent.trim()'

describe.skipIf(!ready)('typing signs into the search of a law', () => {
  const running = readerForTests()

  it('reads them as words or as nothing, with no error and no stale hits', async () => {
    const app = running()
    const law = lawByAbbr(laws, 'GKG')
    await goTo(app, `/law/${law.id}`)
    await app.waitFor('!!document.querySelector("#LawTextList li[id]") && !!document.querySelector("#SecondaryNavSearch input")', 20_000)
    // Every error the page reports, to the console or unhandled.
    await app.execute(`window.pageErrors = []
      const report = console.error.bind(console)
      console.error = (...args) => { window.pageErrors.push(args.map(String).join(' ')); report(...args) }
      addEventListener('error', (e) => window.pageErrors.push(String(e.message)))
      addEventListener('unhandledrejection', (e) => window.pageErrors.push(String(e.reason)))`)
    const field = await app.find('#SecondaryNavSearch input')
    await app.click(field)
    const clear = () => app.execute('const i = document.querySelector("#SecondaryNavSearch input"); i.value = ""; i.dispatchEvent(new Event("input"))')
    await app.type(field, 'Klage')
    await app.waitFor(`/^1 \\/ \\d+$/.test(${counter})`, 20_000)
    const hits = await app.execute<string>(`return ${counter}`)
    // A sign after the word: read as the word, the same hits.
    for (const sign of [':', '~', '^']) {
      await app.type(field, sign)
      await app.waitFor(`document.querySelector("#SecondaryNavSearch input").value.endsWith(${JSON.stringify(sign)})`)
      await app.execute('return new Promise((done) => setTimeout(done, 300))')
      expect(await app.execute<string>(`return ${counter}`), `Klage…${sign}`).toBe(hits)
    }
    // Signs or blanks alone look for nothing: typed over the word, its hits go.
    for (const typed of ['*', '  ', '-', '+']) {
      await clear()
      await app.type(field, 'Klage')
      await app.waitFor(`${counter} === ${JSON.stringify(hits)}`)
      await app.keys(['Control', 'a'])
      await app.type(field, typed)
      await app.waitFor(`document.querySelector("#SecondaryNavSearch input").value === ${JSON.stringify(typed)}`)
      await app.waitFor(`${line} === 'Keine Suchergebnisse' && ${counter} === ''`, 5_000).catch(() => {
        throw new Error(`${JSON.stringify(typed)} left hits on screen`)
      })
    }
    await app.screenshot('reading-search-signs')
    expect(await app.execute<string[]>('return window.pageErrors')).toEqual([])
  })
})
