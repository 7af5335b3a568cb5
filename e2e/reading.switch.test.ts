import { existsSync, rmSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, buildDir, startApp } from './support/app'
import { LONG_LAW_ABBR, longLawTree } from './support/longLaw'
import { goTo, sleep, tocText, waitForStart } from './support/reading'
import { type LawData, lawByAbbr, readLaws } from './support/readingData'

// A long law is opened, and another law 50, 200 or 500 ms later, while the long one's list is
// still arriving. Once the long law's list has come, the frame is still the other law's: its
// table of contents, title, pager, search hits, visit and focus.

const lawsDir = process.env.QUENDAL_LAWS_DIR ?? resolve(import.meta.dirname, '../../shared/laws/gii')
const haveLaws = existsSync(join(lawsDir, 'stgb.xml')) && existsSync(join(lawsDir, 'gg.xml'))
if (!haveLaws) console.warn(`law switch tests skipped: no official test laws in ${lawsDir}`)

const state = (path: string) => `document.getElementById('app').__vue_app__.config.globalProperties.$pinia.state.value.${path}`

describe.skipIf(!haveLaws)('opening another law while a long law arrives', () => {
  let tree = ''
  let long: LawData
  let gg: LawData
  let app: App | undefined
  beforeAll(() => {
    tree = longLawTree(buildDir(), lawsDir)
    const laws = readLaws(tree)
    long = lawByAbbr(laws, LONG_LAW_ABBR)
    gg = lawByAbbr(laws, 'GG')
  }, 120_000)
  afterAll(async () => {
    await app?.quit()
    if (tree) rmSync(tree, { recursive: true, force: true })
  })

  it.each([50, 200, 500])('leaves the frame to the law on screen when it comes %i ms later', async (delay) => {
    // A fresh program for each, so that the long law has not been read before.
    app = app ? await app.restart() : await startApp({ binary: join(tree, 'quendal') })
    await waitForStart(app)
    await goTo(app, '/laws')
    await app.waitFor(`!!document.getElementById('link_${LONG_LAW_ABBR}')`)
    await app.click(await app.find(`#link_${LONG_LAW_ABBR}`))
    await sleep(delay)
    await goTo(app, `/law/${gg.id}`)
    // The long law's list comes whole in the background, after which the left reader would write.
    await app.waitFor(`${state('lawContent.lawContents')}[${long.id}]?.length === ${long.subdivisions.length}`, 30_000)
    await app.waitFor(`!!document.getElementById('TableOfContentsButton') && !!document.querySelector('#SecondaryNavSearch input')`)
    await sleep(1000)

    const frame = await app.execute<{ title: string; heading: string; pager: string; focus: string; tree: number[] }>(`
      const list = document.getElementById('LawTextList')
      return {
        title: document.getElementById('SecondaryNavTitle')?.textContent.trim() ?? '',
        heading: list.querySelector('h3').textContent.trim(),
        pager: [...list.querySelectorAll('span')].find((s) => / \\/ /.test(s.textContent))?.textContent.trim() ?? '',
        focus: document.activeElement?.id ?? '',
        tree: ${state('lawContent.arrayTree')}.map((n) => n.id),
      }`)
    const top = gg.subdivisions.filter((s) => s.parent === -1)
    expect(frame).toEqual({
      title: gg.title,
      heading: gg.title,
      pager: `1 / ${Math.ceil(gg.subdivisions.length / 50)}`,
      focus: 'main',
      tree: top.map((s) => s.id),
    })
    // The table of contents on the screen, as the user opens it.
    await app.click(await app.find('#TableOfContentsButton'))
    await app.waitFor(`document.getElementById('TableOfContents').textContent.includes(${JSON.stringify(tocText(top[0]))})`)

    // The search finds in the law on screen, and only there.
    const field = await app.find('#SecondaryNavSearch input')
    await app.click(field)
    await app.type(field, 'Bundestag')
    await app.waitFor(`${state('secondaryNavigation.searchResultConfig.items')}.length > 0`)
    const hits = await app.execute<number[]>(`return ${state('secondaryNavigation.searchResultConfig.items')}.map((h) => h.id)`)
    const ids = new Set(gg.subdivisions.map((s) => s.id))
    expect(hits.filter((id) => !ids.has(id))).toEqual([])

    // The visit recorded last is the law on screen's (the stored visits carry whole seconds only).
    const recorded = await app.execute<{ path: string; label: string }>(`return ${state('navigation.lastVisitedPages')}[0]`)
    expect(recorded).toMatchObject({ path: `/law/${gg.id}`, label: 'GG' })
    const stored = await app.invoke<{ path: string; label: string }[]>('history_latest', { limit: 10 })
    expect(stored).toContainEqual(expect.objectContaining({ path: `/law/${gg.id}`, label: 'GG' }))
  }, 180_000)

  it('keeps what came of a list that breaks off, and says so where the pager stands', async () => {
    app = app ? await app.restart() : await startApp({ binary: join(tree, 'quendal') })
    await waitForStart(app)
    await goTo(app, '/laws')
    await app.waitFor(`!!document.getElementById('link_${LONG_LAW_ABBR}')`)
    // The page's reading of the long answer ends in an error after its first 200 kB.
    await app.execute(`const fetched = window.fetch
      window.fetch = async (input, init) => {
        const reader = (await fetched(input, init)).body.getReader()
        let read = 0
        return new Response(new ReadableStream({ async pull(controller) {
          if (read > 200000) return controller.error(new Error('cut off'))
          const { done, value } = await reader.read()
          if (done) return controller.close()
          read += value.length
          controller.enqueue(value)
        } }))
      }; return 1`)
    await app.click(await app.find(`#link_${LONG_LAW_ABBR}`))
    const said = 'Der Gesetzestext konnte nicht vollständig geladen werden. Angezeigt wird, was angekommen ist.'
    await app.waitFor(`document.querySelector('#LawTextList [role=status]')?.textContent.trim() === ${JSON.stringify(said)}`, 30_000)
    const list = await app.execute<{ entries: number; busy: number; pager: string }>(`
      const list = document.getElementById('LawTextList')
      return { entries: list.querySelectorAll('li[id]').length, busy: list.querySelectorAll(':scope > [aria-busy]').length,
        pager: [...list.querySelectorAll('span')].find((s) => / \\/ /.test(s.textContent))?.textContent.trim() ?? '' }`)
    expect(list).toEqual({ entries: 50, busy: 0, pager: '1 / 1' })
    // Once its tables have drawn, the end of what came, with the pager and what it says.
    await app.waitFor(`!document.querySelector('#LawTextList [aria-busy]')`, 30_000)
    await app.execute(`document.querySelector('#LawTextList [role=status]').scrollIntoView({ block: 'center' }); return 1`)
    await app.screenshot('reading-list-broke-off')
  }, 180_000)
})
