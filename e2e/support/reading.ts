import type { App } from './app'

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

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
