// The update dialog with real key presses: however it closes (Escape, "Abbrechen", after a failed
// update) the focus goes back to what opened it, and in the dark mode it is dark, the progress
// label readable. An offer that comes late takes no focus from someone typing.
import { spawnSync } from 'node:child_process'
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App } from './support/app'
import { settledScreenshot, startFrame } from './frame.support'
import { contrastOnPanel, darkMode, dialogGone, dialogOpen, dialogPanel, focused, tabTo } from './support/focus'
import { makeCertificate, makeMinisignKey, minisignSignature, startUpdateServer, type Route, type Served } from './start.servers'
import { buildStartTree, installCopy, UPDATE_PORT } from './start.tree'

const key = makeMinisignKey()
const work = mkdtempSync(join(tmpdir(), 'quendal-update-focus-'))
// Signed with another key: the download runs (the bar shows), then the check fails.
const release = Buffer.from(`#!/bin/sh\n${'# padding\n'.repeat(20_000)}`)
const routes = new Map<string, Route>([
  ['/quendal-0.3.0', release],
  ['/versions.json', JSON.stringify({
    version: '0.3.0',
    notes: 'Testversion',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': {
      url: `https://127.0.0.1:${UPDATE_PORT}/quendal-0.3.0`,
      signature: Buffer.from(minisignSignature(makeMinisignKey(), release)).toString('base64'),
    } },
  })],
])

let server: Served
let app: App
let tree: string
let trust: string
const savedBuildDir = process.env.QUENDAL_BUILD_DIR
beforeAll(async () => {
  if (spawnSync('unshare', ['-m', 'true']).status !== 0) {
    throw new Error('the update tests run the program in a mount namespace of its own: they need root for `unshare -m`')
  }
  // The tree the other update tests build; its web interface is rebuilt when the sources change.
  tree = buildStartTree(key.pubkey, { freshWeb: false })
  const tls = makeCertificate(work)
  trust = join(work, 'trust.pem')
  writeFileSync(trust, readFileSync('/etc/ssl/certs/ca-certificates.crt', 'utf8') + tls.cert)
  // Pieces 250 ms apart: the progress bar stays long enough to be looked at.
  server = await startUpdateServer(tls, routes, UPDATE_PORT, 250)
  process.env.QUENDAL_BUILD_DIR = installCopy(tree, trust).dir
  app = await startFrame()
  await app.setWindowSize(1280, 720)
}, 600_000)
afterAll(async () => {
  await app?.quit()
  await server?.close()
  process.env.QUENDAL_BUILD_DIR = savedBuildDir
})

describe('the update dialog with real key presses', () => {
  it('gives the focus to the main region when it opened on its own and Escape closes it', async () => {
    await dialogOpen(app)
    await app.keys(['Escape'])
    await dialogGone(app)
    expect(await focused(app)).toMatch(/^MAIN /)
  })

  it('gives the focus back to "Suche nach Update" after "Abbrechen"', async () => {
    await tabTo(app, 'Suche nach Update')
    await app.keys(['Enter'])
    await dialogOpen(app)
    await tabTo(app, 'Abbrechen')
    await app.keys(['Enter'])
    await dialogGone(app)
    expect(await focused(app)).toBe('BUTTON "Suche nach Update"')
  })

  it('is dark in the dark mode and gives the focus back after a failed update', async () => {
    await darkMode(app)
    await app.keys(['Enter'])
    await dialogOpen(app)
    await settledScreenshot(app, 'update-dialog-dark')
    expect(await app.execute<string>('return getComputedStyle(document.querySelector(arguments[0])).backgroundColor', dialogPanel))
      .toBe('rgb(39, 39, 42)')
    await tabTo(app, 'Update')
    await app.keys(['Enter'])
    await app.waitFor('!!document.getElementById("update-progress-bar")', 20_000)
    expect(await contrastOnPanel(app, '#update-progress-bar label')).toBeGreaterThanOrEqual(4.5)
    await app.screenshot('update-progress-dark')
    await app.waitFor('!!document.querySelector("[role=dialog] [role=alert]")', 30_000)
    expect(await contrastOnPanel(app, '[role=dialog] [role=alert]')).toBeGreaterThanOrEqual(4.5)
    await settledScreenshot(app, 'update-failed-dark')
    await app.keys(['Escape'])
    await dialogGone(app)
    expect(await focused(app)).toBe('BUTTON "Suche nach Update"')
  })
})

describe('an offer that comes after the start page is shown', () => {
  it('takes no focus from someone typing, is announced politely and opens on the user\'s step', async () => {
    const offer = routes.get('/versions.json') as string
    let answer = () => {}
    const answered = new Promise<void>((resolve) => { answer = resolve })
    routes.set('/versions.json', async () => (await answered, offer))
    process.env.QUENDAL_BUILD_DIR = installCopy(tree, trust).dir
    const late = await startFrame()
    try {
      await late.setWindowSize(1280, 720)
      expect(await late.execute<string>('return document.querySelector("main [role=status]").textContent')).toContain('Suche läuft')
      // Writing feedback, key by key, while the answer comes.
      await tabTo(late, 'Feedback geben')
      await late.keys(['Enter'])
      await late.waitFor('!!document.getElementById("feedback-popover-panel")')
      for (let i = 0; i < 10 && await late.execute<string>('return document.activeElement.id') !== 'Nachricht'; i++) await late.keys(['Tab'])
      await late.keys([...'Die Frist'])
      answer()
      await late.waitFor('document.querySelector("main [role=status]").textContent.includes("Update verfügbar")', 10_000)
      await late.keys([...' endet heute'])
      expect(await late.execute<string>('return document.getElementById("Nachricht").value')).toBe('Die Frist endet heute')
      expect(await focused(late)).toMatch(/^TEXTAREA /)
      expect(await late.execute<boolean>('return !document.querySelector("[role=dialog]")')).toBe(true)
      // Said in the polite live region of the card.
      expect(await late.execute<[string, string]>(`const live = document.querySelector('main [role=status]')
        return [live.getAttribute('aria-live') ?? 'polite', live.textContent]`))
        .toEqual(['polite', expect.stringContaining('Ein neues Update ist verfügbar. Mit „Update anzeigen“ sehen Sie es sich an.')])
      await settledScreenshot(late, 'update-late-offer')
      // The user's step opens it.
      await tabTo(late, 'Update anzeigen')
      await late.keys(['Enter'])
      await dialogOpen(late)
      expect(await late.execute<boolean>('return document.querySelector("[role=dialog]").contains(document.activeElement)')).toBe(true)
      await late.keys(['Escape'])
      await dialogGone(late)
      expect(await focused(late)).toBe('BUTTON "Update anzeigen"')
    } finally {
      routes.set('/versions.json', offer)
      await late.quit()
    }
  })
})
