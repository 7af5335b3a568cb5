import { copyFileSync, mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { type App, type AppOptions, buildDir, startApp } from './support/app'

/** Starts the program and waits until the splash page has moved on to the start page inside the frame. */
export async function startFrame(options?: AppOptions): Promise<App> {
  const app = await startApp(options)
  await app.waitFor('location.pathname === "/" && !!document.getElementById("NavigationSidebar")', 30_000)
  return app
}

/** Starts a copy of the program that has no resource database beside it. */
export async function startWithoutResourceDb(): Promise<App> {
  const dir = mkdtempSync(join(tmpdir(), 'quendal-nores-'))
  copyFileSync(join(buildDir(), 'quendal'), join(dir, 'quendal'))
  const saved = process.env.QUENDAL_BUILD_DIR
  process.env.QUENDAL_BUILD_DIR = dir
  try {
    return await startApp()
  } finally {
    process.env.QUENDAL_BUILD_DIR = saved
  }
}

/** Moves the single-page application to `path` without reloading, as a link would. */
export async function goTo(app: App, path: string): Promise<void> {
  await app.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, path)
  await app.waitFor(`location.pathname === ${JSON.stringify(path)} && !!document.querySelector('main')`)
  // let the page mount and configure the top bar
  await app.executeAsync('await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50)))')
}

export const activeId = (app: App) =>
  app.execute<string>('const a = document.activeElement; return a.id || (a.closest("[id]")?.id ?? "") + ">" + a.tagName')

export const pathname = (app: App) => app.execute<string>('return location.pathname')

/** A screenshot once the window has painted the latest change (a snapshot taken mid-repaint comes out blank). */
export async function settledScreenshot(app: App, name: string): Promise<string> {
  await app.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300))))')
  return app.screenshot(name)
}
