import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { goTo, startFrame, startWithoutResourceDb } from './frame.support'

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')
const routes = [
  '/', '/laws', '/lawOverview', '/lawScope/europe', '/lawScope/germany', '/lawScope/nrw', '/lawScope/search',
  '/bookmarks', '/law/edit', '/history', '/settings', '/dashboard', '/imprint',
]

type Violation = { id: string; impact: string; nodes: string[] }

/** Runs axe with the WCAG 2.1 A and AA rules; answers the violations in short. */
async function audit(app: App): Promise<Violation[]> {
  if (!(await app.execute<boolean>('return !!window.axe'))) await app.execute(`${axeSource}; return true`)
  return app.executeAsync<Violation[]>(`
    const result = await axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } })
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ')) }))`)
}

/** Uses the sidebar's switch: preference "light" shows "Dark Mode"; from "light" it sets "dark". */
async function setMode(app: App, mode: 'light' | 'dark') {
  const reached =
    mode === 'light'
      ? `document.getElementById('ThemeSettings').getAttribute('aria-label') === 'Dark Mode'`
      : `document.documentElement.classList.contains('dark')`
  for (let i = 0; i < 3 && !(await app.execute<boolean>(`return ${reached}`)); i++) await app.click(await app.find('#ThemeSettings'))
  await app.waitFor(reached)
}

describe('accessibility of every route', () => {
  let app: App
  let lawPath: string
  beforeAll(async () => {
    app = await startFrame()
    const laws = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    lawPath = laws.length > 0 ? `/law/${laws[0].id}` : ''
  })
  afterAll(async () => {
    await app?.quit()
  })

  it.each(['light', 'dark'] as const)('no WCAG 2.1 A/AA violations in %s mode', async (mode) => {
    await setMode(app, mode)
    const found: Record<string, Violation[]> = {}
    for (const route of lawPath ? [...routes, lawPath] : routes) {
      await goTo(app, route)
      await new Promise((r) => setTimeout(r, 300))
      const violations = await audit(app)
      if (violations.length > 0) found[route] = violations
    }
    expect(found).toEqual({})
  })
})

describe('accessibility of the splash page', () => {
  let app: App
  beforeAll(async () => {
    app = await startWithoutResourceDb()
    await app.waitFor('document.getElementById("splashState")?.dataset.state === "failed"', 30_000)
  })
  afterAll(async () => {
    await app?.quit()
  })

  it.each(['light', 'dark'])('no WCAG 2.1 A/AA violations with the %s class', async (mode) => {
    await app.execute(`document.documentElement.classList.remove('light', 'dark'); document.documentElement.classList.add(arguments[0])`, mode)
    expect(await audit(app)).toEqual([])
  })
})
