import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { spawnSync } from 'node:child_process'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import type { App, ElementRef } from './support/app'
import { goTo, startFrame } from './frame.support'
import { makeCertificate, makeMinisignKey, minisignSignature, startCrashReceiver, startUpdateServer, type Receiver, type Served } from './start.servers'
import { buildStartTree, CRASH_PORT, installCopy, UPDATE_PORT } from './start.tree'

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

/** WCAG 2.1 A and AA violations of the page as it stands, in short. */
async function audit(app: App): Promise<{ id: string; nodes: string[] }[]> {
  if (!(await app.execute<boolean>('return !!window.axe'))) await app.execute(`${axeSource}; return true`)
  return app.executeAsync(`
    const result = await axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } })
    return result.violations.map((v) => ({ id: v.id, nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ')) }))`)
}

const byText = (app: App, selector: string, text: string) =>
  app.execute<ElementRef>(
    'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null',
    selector, text)

const dialogShown = 'return !!document.querySelector("[role=dialog]")'
// axe measures contrast as drawn: wait until the fade-in has ended.
const settled = () => [...document.querySelectorAll('[role=dialog], [role=dialog] *')]
  .every((e) => getComputedStyle(e).opacity === '1' && !/duration-/.test(e.className))
const focusedText = (app: App) => app.execute<string>('return document.activeElement?.textContent?.trim() ?? ""')

const key = makeMinisignKey()
let tree: string
let receiver: Receiver
beforeAll(async () => {
  tree = buildStartTree(key.pubkey)
  receiver = await startCrashReceiver(CRASH_PORT)
}, 600_000)
afterAll(async () => {
  await receiver?.close()
})

async function startCopy(home?: string, trust?: string) {
  const copy = installCopy(tree, trust)
  process.env.QUENDAL_BUILD_DIR = copy.dir
  const app = await startFrame(home ? { home } : undefined)
  return { app, copy }
}

describe('start page in the window', () => {
  let app: App
  beforeAll(async () => {
    ;({ app } = await startCopy())
    await app.waitFor(() => document.body.textContent!.includes('kein Update'))
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('shows the three cards and passes axe', async () => {
    const text = await app.execute<string>('return document.querySelector("main").innerText')
    for (const part of ['Willkommen bei der Quendalia', 'Updates und Versionshinweise', 'Aktuelle Version ist: 0.2.22',
      'Status: kein Update', 'Nutzerdaten zurücksetzen (noch in Arbeit)', 'Zu den Gesetzen']) expect(text).toContain(part)
    await app.screenshot('start-page')
    expect(await audit(app)).toEqual([])
  })

  it('opens the reset dialog on "Abbrechen" and closes it with Escape and with Ctrl+Escape', async () => {
    for (const close of [['Escape'], ['Control', 'Escape']]) {
      await app.click(await byText(app, 'main button', 'Zurücksetzen'))
      await app.waitFor(() => document.activeElement?.textContent?.trim() === 'Abbrechen')
      expect(await focusedText(app)).toBe('Abbrechen')
      let violations: unknown[] = []
      if (close.length === 1) {
        await app.waitFor(settled)
        await app.screenshot('start-reset-dialog')
        violations = await audit(app)
      }
      await app.keys(close)
      await app.waitFor(() => !document.querySelector('[role=dialog]'))
      expect(violations).toEqual([])
    }
    expect(await app.execute<boolean>(dialogShown)).toBe(false)
  })

  it('sends feedback from the open panel to the crash-report receiver', async () => {
    await app.click(await byText(app, 'button', 'Feedback geben'))
    await app.waitFor(() => !!document.getElementById('feedback-popover-panel'))
    expect(await app.execute<boolean>('return document.getElementById("feedback-popover-panel").contains(document.activeElement)')).toBe(true)
    await app.type(await app.find('input[aria-label="Ihre Mail Adresse"]'), 'ada@example.invalid')
    await app.type(await app.find('input[aria-label="Ihre Name"]'), 'Ada Lovelace')
    await app.type(await app.find('input[aria-label="Betreff"]'), 'Tabelle & Fußnote')
    await app.type(await app.find('#Nachricht'), 'Zeile eins\uE007Zeile zwei')
    await app.screenshot('start-feedback-panel')
    expect(await audit(app)).toEqual([])
    const href = await app.execute<string>('return document.querySelector("a[aria-label=\'Nachricht per Mail senden\']").href')
    expect(decodeURIComponent(href.split('subject=')[1].split('&')[0])).toBe('Tabelle & Fußnote')

    await app.click(await byText(app, 'button', 'Nachricht senden'))
    const { payload } = await receiver.waitFor((item) => item.type === 'feedback')
    expect(payload.contexts.feedback).toMatchObject({
      name: 'Ada Lovelace', contact_email: 'ada@example.invalid', message: 'Zeile eins\nZeile zwei',
    })
    // The page's replay goes with it.
    const replayId = payload.contexts.feedback.replay_id
    expect(replayId).toMatch(/^[0-9a-f]{32}$/)
    await receiver.waitFor((item) => item.type === 'replay_event' && item.payload.replay_id === replayId)
    // The page stays, with the panel open and its texts kept.
    expect(await app.execute<string>('return location.pathname')).toBe('/')
    expect(await app.execute<string>('return document.getElementById("Nachricht").value')).toBe('Zeile eins\nZeile zwei')
  })

  it('reports an error thrown in a component as unhandled', async () => {
    // A watcher of the root component throws on the next route change.
    await app.execute(`
      const proxy = document.getElementById('app').__vue_app__._instance.proxy
      proxy.$watch('$route', () => { throw new Error('e2e component failure') })`)
    await goTo(app, '/imprint')
    const { payload } = await receiver.waitFor((item) =>
      item.type === 'event' && item.payload.exception?.values?.[0]?.value === 'e2e component failure')
    expect(payload.exception.values[0].mechanism).toMatchObject({ handled: false })
    expect(payload.contexts.vue.lifecycleHook).toBeDefined()
    expect(payload.release).toMatch(/^[0-9a-f]{40}$/)
  })
})

describe('reset in the window', () => {
  it('ends the program with 0; history and bookmarks are gone, settings and shortcuts stay', async () => {
    const { app, copy } = await startCopy()
    const home = app.home
    const [law] = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    await app.invoke('set_bookmark_for_law_id', { lawId: law.id, bookmark: true })
    await goTo(app, '/laws')
    await goTo(app, '/')
    await app.executeAsync(`
      const ipc = window.__QUENDAL_IPC__
      for (const [path, key, value] of args[0]) {
        const rid = await ipc.invoke('plugin:store|load', { path })
        await ipc.invoke('plugin:store|set', { rid, key, value })
        await ipc.invoke('plugin:store|save', { rid })
      }`, [['settings.json', 'paginationLimit', 77], ['hotkeys.json', 'LawTextListFocus', { defaults: ['l'], keys: ['j'] }]])
    expect((await app.invoke<{ name: string }[]>('history_latest', { limit: 10 })).map((v) => v.name)).toContain('laws')

    await app.click(await byText(app, 'main button', 'Zurücksetzen'))
    const confirm = await byText(app, '[role=dialog] button', 'Zurücksetzen und stoppen')
    // The window closes while the click is answered.
    await app.click(confirm).catch(() => {})
    for (let i = 0; i < 100 && copy.exitCode() === undefined; i++) await sleep(100)
    expect(copy.exitCode()).toBe('0')

    const again = await app.restart()
    try {
      await again.waitFor('location.pathname === "/" && !!document.getElementById("NavigationSidebar")', 30_000)
      expect(again.home).toBe(home)
      expect(await again.invoke('law_bookmarks')).toEqual([])
      expect((await again.invoke<{ name: string }[]>('history_latest', { limit: 10 })).map((v) => v.name)).not.toContain('laws')
      const kept = await again.executeAsync(`
        const ipc = window.__QUENDAL_IPC__
        const read = async (path, key) => (await ipc.invoke('plugin:store|get', { rid: await ipc.invoke('plugin:store|load', { path }), key }))[0]
        return [await read('settings.json', 'paginationLimit'), await read('hotkeys.json', 'LawTextListFocus')]`)
      expect(kept).toEqual([77, { defaults: ['l'], keys: ['j'] }])
    } finally {
      await again.quit()
    }
  })
})

describe('update from a local HTTPS host', () => {
  const work = mkdtempSync(join(tmpdir(), 'quendal-update-'))
  const marker = join(work, 'restarted')
  // The "new version": it only notes that it was started.
  const release = Buffer.from(`#!/bin/sh\necho "$@" > "${marker}"\n${'# padding\n'.repeat(20_000)}`)
  const routes = new Map<string, Buffer | string | null>()
  let server: Served
  let trust: string

  const manifest = (signature: string) => JSON.stringify({
    version: '0.3.0',
    notes: 'Testversion mit Tabellen',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${UPDATE_PORT}/quendal-0.3.0`, signature: Buffer.from(signature).toString('base64') } },
  })

  beforeAll(async () => {
    if (spawnSync('unshare', ['-m', 'true']).status !== 0) {
      throw new Error('the update tests run the program in a mount namespace of its own: they need root for `unshare -m`')
    }
    const tls = makeCertificate(work)
    trust = join(work, 'trust.pem')
    writeFileSync(trust, readFileSync('/etc/ssl/certs/ca-certificates.crt', 'utf8') + tls.cert)
    routes.set('/quendal-0.3.0', release)
    server = await startUpdateServer(tls, routes, UPDATE_PORT, 150)
  })
  afterAll(async () => {
    await server?.close()
  })

  async function openUpdateDialog() {
    const { app, copy } = await startCopy(undefined, trust)
    await app.waitFor(() => !!document.querySelector('[role=dialog]'), 20_000)
    await app.waitFor(settled)
    return { app, copy }
  }

  it('shows the start page within a few seconds when the host never answers', async () => {
    routes.set('/versions.json', null)
    const asked = server.requests.length
    const { app } = await startCopy(undefined, trust)
    try {
      expect(server.requests.slice(asked)).toContain('/versions.json')
      expect(await app.execute<string>('return document.querySelector("main").innerText')).toContain('Status: kein Update')
      // Milliseconds from the page's load to the start page's first frame; the check alone
      // would give up only after 15 s.
      const shown = await app.execute<number>(
        'return performance.getEntriesByName("quendal:start-painted")[0]?.startTime ?? performance.now()')
      expect(shown).toBeLessThan(8_000)
    } finally {
      await app.quit()
    }
  })

  it('installs a well-signed release with progress and starts it', async () => {
    routes.set('/versions.json', manifest(minisignSignature(key, release)))
    const { app, copy } = await openUpdateDialog()
    try {
      const text = await app.execute<string>('return document.querySelector("[role=dialog]").innerText')
      expect(text).toContain('Neue Version ist: 0.3.0')
      expect(text).toContain('Beschreibung: Testversion mit Tabellen')
      expect(await app.execute<string>('return document.querySelector("main").innerText')).toContain('Status: Update verfügbar')
      await app.screenshot('start-update-dialog')
      expect(await audit(app)).toEqual([])

      await app.click(await byText(app, '[role=dialog] button', 'Update'))
      await app.waitFor(() => !!document.getElementById('update-progress-bar'))
      expect(await app.execute<string>('return document.activeElement.id')).toBe('update-progress-bar')
      const seen = new Set<string>()
      for (let i = 0; i < 100 && !existsSync(marker); i++) {
        const value = await app.execute<string | null>(
          'return document.querySelector("[role=progressbar]")?.getAttribute("aria-valuenow") ?? null').catch(() => null)
        if (value !== null) seen.add(value)
        if (seen.size === 2) await app.screenshot('start-update-progress')
        await sleep(100)
      }
      expect([...seen].every((v) => Number(v) % 10 === 0)).toBe(true)
      expect(seen.size).toBeGreaterThan(1)
      expect(readFileSync(copy.program).equals(release)).toBe(true)
      // The restart starts the installed release, not the old program again.
      expect(existsSync(marker)).toBe(true)
    } finally {
      await app.quit()
    }
  })

  it('installs nothing when the signature does not verify', async () => {
    rmSync(marker, { force: true })
    const other = makeMinisignKey()
    routes.set('/versions.json', manifest(minisignSignature(other, release)))
    const { app, copy } = await openUpdateDialog()
    try {
      const before = readFileSync(copy.program)
      await app.click(await byText(app, '[role=dialog] button', 'Update'))
      // The failed install reaches the app's error handler and crash reporting.
      const { payload } = await receiver.waitFor((item) =>
        item.type === 'event' && /signature/i.test(item.payload.exception?.values?.[0]?.value ?? ''), 20_000)
      expect(payload.exception.values[0].mechanism.handled).toBe(false)
      expect(readFileSync(copy.program).equals(before)).toBe(true)
      expect(existsSync(marker)).toBe(false)
      expect(await app.execute<boolean>(dialogShown)).toBe(true)
    } finally {
      await app.quit()
    }
  })
})
