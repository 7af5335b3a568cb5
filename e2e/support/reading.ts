import { afterAll, beforeAll } from 'vitest'
import { type App, type AppOptions, startApp } from './app'
import type { SubdivisionRow } from './readingData'

export { sleep } from './app'

/** Moves the router like the window's history does (a pop of the current entry). */
export async function goTo(app: App, path: string): Promise<void> {
  await app.execute(
    'history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate", { state: null }))',
    path,
  )
  await app.waitFor(`location.pathname === ${JSON.stringify(path)}`)
}

/** The start page is shown once the splash page has moved on; the frame is then set up. */
export async function waitForStart(app: App): Promise<void> {
  await app.waitFor('location.pathname === "/" && !!document.getElementById("main")', 30_000)
}

/** Runs axe-core on the page and answers the WCAG 2.1 A/AA violations. */
export async function axeViolations(app: App, source: string): Promise<{ id: string; nodes: string[] }[]> {
  return app.executeAsync(
    `if (!window.axe) { (0, eval)(args[0]) }
     const result = await window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } })
     return result.violations.map((v) => ({ id: v.id, nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ') + ' ' + n.failureSummary) }))`,
    source,
  )
}

/** Clicks, through the driver, the first element matching `css` whose text is `text`. */
export async function clickText(app: App, css: string, text: string): Promise<void> {
  const found = await app.execute<boolean>(
    `document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target'))
     const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1])
     if (el) el.setAttribute('data-e2e-target', '')
     return !!el`,
    css,
    text,
  )
  if (!found) throw new Error(`no ${css} with the text ${JSON.stringify(text)}`)
  await app.click(await app.find('[data-e2e-target]'))
}

/** Chooses settings through the settings page, as a user would. */
export async function chooseListMode(app: App, mode: { virtual: boolean; limit: string }): Promise<void> {
  await goTo(app, '/settings')
  await app.waitFor('!!document.getElementById("lawVirtualization")')
  const on = await app.execute<boolean>('return document.getElementById("lawVirtualization").getAttribute("aria-checked") === "true"')
  if (on !== mode.virtual) await app.click(await app.find('#lawVirtualization'))
  await app.waitFor(`document.getElementById("lawVirtualization").getAttribute("aria-checked") === "${mode.virtual}"`)
  const current = await app.execute<string>(
    'return [...document.querySelectorAll("button")].find((b) => /^(25|50|100|250|vollständig)$/.test(b.textContent.trim()))?.textContent.trim()',
  )
  if (current !== mode.limit) {
    await clickText(app, 'button', current ?? '')
    await clickText(app, '[role=option]', mode.limit)
  }
}

export const activeId = (app: App) => app.execute<string>('return document.activeElement?.id ?? ""')

/** A subdivision as the table of contents writes it. */
export const tocText = (r: Pick<SubdivisionRow, 'title' | 'description'>) =>
  `${r.title.replace(/<\/?[^>]*\/?>/g, ' ')} ${r.description.replace(/<\/?[^>]*\/?>/g, ' ')}`.trim()

/** Opens the table of contents, its disclosures down to the leaf, and follows the leaf with a click or Enter. */
export async function followTocEntry(app: App, leaf: SubdivisionRow, chain: SubdivisionRow[], by: 'click' | 'key' = 'click'): Promise<void> {
  await app.click(await app.find('#TableOfContentsButton'))
  await app.waitFor('document.getElementById("TableOfContents").getAttribute("aria-label") === "Inhaltsverzeichnis aktuell geöffnet"')
  for (const parent of chain) await clickText(app, '#TableOfContents button', tocText(parent))
  if (by === 'click') return clickText(app, '#TableOfContents li[tabindex="0"]', tocText(leaf))
  const found = await app.execute<boolean>(
    `const el = [...document.querySelectorAll('#TableOfContents li[tabindex="0"]')].find((e) => e.textContent.trim() === arguments[0])
     el?.focus(); return !!el`,
    tocText(leaf),
  )
  if (!found) throw new Error(`no entry ${JSON.stringify(tocText(leaf))} in the table of contents`)
  await app.keys(['Enter'])
}

/**
 * A page-side expression: whether the top of the element with this id stands in the window and
 * inside every box around it that scrolls.
 */
export const topInView = (id: number | string) => `(() => {
  const e = document.getElementById('${id}'); if (!e) return false
  const top = e.getBoundingClientRect().top
  if (top < 0 || top >= innerHeight) return false
  for (let a = e.parentElement; a; a = a.parentElement) {
    if (!/auto|scroll|hidden/.test(getComputedStyle(a).overflowY)) continue
    const r = a.getBoundingClientRect()
    if (top < r.top - 1 || top >= r.bottom) return false
  }
  return true })()`

/**
 * Starts the program before the tests of the block, shown on the start page with the list mode
 * chosen, and quits it after them; answers the way to the running program.
 */
export function readerForTests(mode = { virtual: false, limit: '25' }, options: () => AppOptions = () => ({})): () => App {
  let app: App | undefined
  beforeAll(async () => {
    app = await startApp(options())
    await waitForStart(app)
    await chooseListMode(app, mode)
  })
  afterAll(async () => {
    await app?.quit()
  })
  return () => app!
}
