// A failed update in the real window: the dialog says that it failed and why, and the program
// file stays as it was.
import { spawnSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { existsSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { startFrame } from './frame.support'
import { alive, type App } from './support/app'
import { makeCertificate, makeMinisignKey, minisignSignature, startUpdateServer, type Served } from './start.servers'
import { buildStartTree, CHECK_TIMEOUT_MS, endCopies, installCopy, outlivedCopies, processesIn, UPDATE_PORT } from './start.tree'

const key = makeMinisignKey()
const work = mkdtempSync(join(tmpdir(), 'quendal-update-fail-'))
const marker = join(work, 'started')
// The "new version" only notes that it was started.
const release = Buffer.from(`#!/bin/sh\necho started > "${marker}"\n${'# padding\n'.repeat(20_000)}`)
const routes = new Map<string, Buffer | string | null>([['/quendal-0.3.0', release]])
const sha256 = (file: string) => createHash('sha256').update(readFileSync(file)).digest('hex')

const manifest = (path: string, signature: string, version = '0.3.0') => JSON.stringify({
  version,
  notes: 'Testversion',
  pub_date: '2026-12-01T00:00:00Z',
  platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${UPDATE_PORT}${path}`, signature: Buffer.from(signature).toString('base64') } },
})

let tree: string
let server: Served
let trust: string
beforeAll(async () => {
  if (spawnSync('unshare', ['-m', 'true']).status !== 0) {
    throw new Error('the update tests run the program in a mount namespace of its own: they need root for `unshare -m`')
  }
  tree = buildStartTree(key.pubkey)
  const tls = makeCertificate(work)
  trust = join(work, 'trust.pem')
  writeFileSync(trust, readFileSync('/etc/ssl/certs/ca-certificates.crt', 'utf8') + tls.cert)
  // Pieces 100 ms apart, as a real download takes a while: the bar runs up before the check fails.
  server = await startUpdateServer(tls, routes, UPDATE_PORT, 100)
}, 600_000)
afterAll(async () => {
  await server?.close()
})

async function startWith(versions: string | null | undefined): Promise<App> {
  if (versions === undefined) routes.delete('/versions.json')
  else routes.set('/versions.json', versions)
  const copy = installCopy(tree, trust)
  process.env.QUENDAL_BUILD_DIR = copy.dir
  return startFrame()
}

/** What the manifest host does, and what the user is told for it. */
const failedChecks: [string, string | null | undefined, RegExp, RegExp][] = [
  ['garbage', 'kein JSON {', /keine gültige Versionsbeschreibung/, /not a valid release JSON: not JSON/],
  ['an answer 404', undefined, /mit einem Fehler beantwortet/, /HTTP status 404/],
  ['no answer', null, /nicht rechtzeitig geantwortet/, /Timeout was reached/],
]

const focusInDialog = 'return !!document.querySelector("[role=dialog]")?.contains(document.activeElement)'
const dialogText = 'return document.querySelector("[role=dialog]").innerText'

describe('a failed check in the window', () => {
  it('says on the card that the check failed and why, and tries again on its button', async () => {
    const app = await startWith(failedChecks[0][1])
    try {
      for (const [what, versions, reason, detail] of failedChecks) {
        if (what !== 'garbage') {
          if (versions === undefined) routes.delete('/versions.json')
          else routes.set('/versions.json', versions)
          await app.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Suche nach Update').focus()`)
          await app.keys(['Enter'])
        }
        if (versions === null) await app.waitFor(() => document.querySelector('main')!.textContent!.includes('Suche läuft'))
        await app.waitFor(() => !!document.getElementById('update-check-failure'), CHECK_TIMEOUT_MS + 10_000)
        const text = await app.execute<string>('return document.querySelector("main").innerText')
        expect(text, what).toContain('Status: Suche fehlgeschlagen')
        expect(text, what).toMatch(reason)
        expect(text, what).toMatch(detail)
        expect(text, what).not.toContain('kein Update')
        expect(await app.execute<boolean>('return !document.querySelector("[role=dialog]")')).toBe(true)
        if (what === 'garbage') await app.screenshot('update-check-failed')
      }
    } finally {
      await app.quit()
    }
  })

  it('says in the dialog why the fresh check failed or that the version is gone, and keeps the focus in it', async () => {
    const app = await startWith(manifest('/quendal-0.3.0', minisignSignature(key, release)))
    try {
      await app.waitFor(() => !!document.querySelector('[role=dialog]'), 20_000)
      const gone: [string, string, RegExp, RegExp] = ['a version no longer offered', manifest('/quendal-0.3.0', minisignSignature(key, release), '0.2.0'),
        /Es ist kein Update mehr verfügbar/, /^/]
      for (const [what, versions, reason] of [...failedChecks, gone]) {
        if (versions === undefined) routes.delete('/versions.json')
        else routes.set('/versions.json', versions)
        // By keys, as a keyboard user: from the text or the last failure on to "Update".
        await app.keys(['Tab'])
        expect(await app.execute<string>('return document.activeElement.textContent.trim()'), what).toBe('Update')
        await app.keys(['Enter'])
        expect(await app.execute<boolean>(focusInDialog), what).toBe(true)
        await app.waitFor(() => !!document.querySelector('#update-failure, #update-gone'), CHECK_TIMEOUT_MS + 10_000)
        expect(await app.execute<string>(dialogText), what).toMatch(reason)
        expect(await app.execute<boolean>(focusInDialog), what).toBe(true)
        expect(await app.execute<string>('return document.activeElement.id'), what).toMatch(/^update-(failure|gone)$/)
      }
      const text = await app.execute<string>(dialogText)
      expect(text).not.toContain('Neue Version ist')
      expect(await app.execute<string>('return document.querySelector("main").innerText')).toContain('Status: kein Update')
      await app.screenshot('update-gone')
    } finally {
      await app.quit()
    }
  })
})

describe('a failed update in the window', () => {
  it.each([
    ['a signature made with another key', '/quendal-0.3.0', () => minisignSignature(makeMinisignKey(), release), /signature/],
    ['a package the host does not have', '/missing-0.3.0', () => minisignSignature(key, release), /status: 404/],
  ])('shows the failure for %s and leaves the program file untouched', async (_, path, signature, reason) => {
    routes.set('/versions.json', manifest(path, signature()))
    const copy = installCopy(tree, trust)
    process.env.QUENDAL_BUILD_DIR = copy.dir
    const before = sha256(copy.program)
    const app = await startFrame()
    try {
      await app.waitFor(() => !!document.querySelector('[role=dialog]'), 20_000)
      await app.execute(`[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.trim() === 'Update').click()`)
      await app.waitFor(() => !!document.querySelector('[role=dialog] [role=alert]'), 30_000)
      const alert = await app.execute<string>('return document.querySelector("[role=dialog] [role=alert]").textContent.trim()')
      expect(alert).toMatch(/^Das Update ist fehlgeschlagen: /)
      expect(alert).toMatch(reason)
      expect(await app.execute<string>('return document.activeElement.getAttribute("role")')).toBe('alert')
      // No bar at 100 % stands for a failed update, and "Update" may be tried again.
      expect(await app.execute<boolean>('return !document.getElementById("update-progress-bar")')).toBe(true)
      expect(await app.execute<boolean>(`return [...document.querySelectorAll('[role=dialog] button')]
        .some((b) => b.textContent.trim() === 'Update' && !b.disabled)`)).toBe(true)
      await app.screenshot(`update-failed-${path.slice(1)}`)
    } finally {
      await app.quit()
    }
    expect(sha256(copy.program)).toBe(before)
    expect(readdirSync(copy.dir).filter((f) => f.includes('.tmp-'))).toEqual([])
    expect(existsSync(marker)).toBe(false)
  })
})

describe('closing the window during a download', () => {
  it('ends the program within 2 s while the host stalls, and the next start comes up', async () => {
    routes.set('/stalled-0.3.0', null)
    routes.set('/versions.json', manifest('/stalled-0.3.0', minisignSignature(key, release)))
    const copy = installCopy(tree, trust)
    process.env.QUENDAL_BUILD_DIR = copy.dir
    const app = await startFrame()
    const found = await app.invoke<{ rid: number }>('plugin:updater|check')
    // Never answered: the host takes the request and sends nothing.
    await app.execute('window.__QUENDAL_IPC__.invokeUnparsed("plugin:updater|download_and_install", { rid: arguments[0] }).catch(() => {}); return 1', found.rid)
    for (let i = 0; i < 100 && !server.requests.includes('/stalled-0.3.0'); i++) await new Promise((r) => setTimeout(r, 50))
    expect(server.requests).toContain('/stalled-0.3.0')
    const programs = processesIn(copy.dir)
    expect(programs.length).toBeGreaterThan(0)
    const closed = Date.now()
    const quitting = app.quit()
    while (programs.some(alive) && Date.now() - closed < 5000) await new Promise((r) => setTimeout(r, 20))
    const took = Date.now() - closed
    await quitting
    expect(took).toBeLessThan(2000)
    // The lock went with the window: the next start on the same data folder comes up.
    const again = await startFrame({ home: app.home })
    try {
      expect(await again.invoke('db_err')).toBe('')
    } finally {
      await again.quit()
    }
  })
})

describe('after the window tests', () => {
  it('leaves no program running', async () => {
    await endCopies()
    expect(outlivedCopies()).toEqual([])
  })
})
