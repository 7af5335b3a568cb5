import { spawn, spawnSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

import { afterAll, beforeAll, describe, expect, it } from 'vitest'

import { type App, buildDir, programEnv, sleep, startApp } from './support/app'

const sha256 = (file: string) => createHash('sha256').update(readFileSync(file)).digest('hex')

describe('the program window', () => {
  let app: App
  beforeAll(async () => {
    app = await startApp()
    await app.waitFor('window.__QUENDAL_IPC__ && document.readyState === "complete"')
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('opens "Quendalia Quendal" at 1280 x 720 on the splash route served from the table', async () => {
    const title = await app.invoke<string>('plugin:window|title')
    expect(title).toBe('Quendalia Quendal')
    const size = await app.invoke<{ width: number; height: number }>('plugin:window|inner_size')
    expect(size).toEqual({ width: 1280, height: 720 })
    const rect = await app.windowRect()
    expect([rect.width, rect.height]).toEqual([1280, 720])
    // The document was loaded at the splash route (the page may have moved on by now).
    const first = await app.execute<string>('return performance.getEntriesByType("navigation")[0].name')
    expect(first).toBe('quendal://localhost/splashscreen')
    const html = await app.executeAsync<string>('return (await fetch("/splashscreen")).text()')
    expect(html).toMatch(/^<!doctype html>/i)
    expect(await app.execute<boolean>('return window.isSecureContext')).toBe(true)
  })

  it('answers a command from the page and refuses what the permissions leave out', async () => {
    expect(typeof (await app.invoke('db_err'))).toBe('string')
    await expect(app.invoke('history_reset')).rejects.toThrow('Command history_reset not found')
    await expect(app.invoke('plugin:fs|remove', { path: '/tmp/x' })).rejects.toThrow(
      'Command plugin:fs|remove not allowed by ACL',
    )
    expect(await app.invoke('plugin:app|version')).toBe('0.2.22')
  })

  it('refuses a message nested 100,000 deep, and the next call is answered', async () => {
    // Posted as the bridge script would post it; the reply is "e" and the rejection's JSON.
    const reply = await app.executeAsync<string>(`
      const deep = '['.repeat(100000) + ']'.repeat(100000)
      return await window.webkit.messageHandlers.quendal.postMessage('{"cmd":"db_err","args":{"v":' + deep + '}}')`)
    expect(reply).toBe('e"invalid message: nested deeper than 256 levels"')
    expect(typeof (await app.invoke('db_err'))).toBe('string')
  })

  it('hands a large answer over at an address of its own, fetched once, and a small one in the reply', async () => {
    const seen = await app.executeAsync<{ url: string; same: boolean; again: string; madeUp: string; small: unknown }>(`
      const ipc = window.__QUENDAL_IPC__
      const failure = (path) => fetch(path).then((r) => 'status ' + r.status, (e) => e.name)
      for (const law of JSON.parse((await ipc.invokeUnparsed('law_all', { page: 0, limit: 1000 })).json)) {
        const answer = await ipc.invokeUnparsed('subdivisions_from_law_id', { lawId: law.id })
        if (!answer.url) continue
        const text = await (await fetch(answer.url)).text()
        const same = JSON.parse(text).every((s) => s.law === law.id) && text === await (await fetch((await ipc.invokeUnparsed('subdivisions_from_law_id', { lawId: law.id })).url)).text()
        return { url: answer.url, same, again: await failure(answer.url), madeUp: await failure('/__answer/' + crypto.randomUUID()),
          small: await ipc.invokeUnparsed('plugin:app|version') }
      }
      throw new Error('no law with a large text')`)
    expect(seen.url).toMatch(/^quendal:\/\/localhost\/__answer\/[0-9a-f-]{36}$/)
    expect(seen.same).toBe(true)
    expect([seen.again, seen.madeUp]).toEqual(['TypeError', 'TypeError'])
    expect(seen.small).toEqual({ json: '"0.2.22"' })
  })

  it('keeps the program file and the law texts when the page tries to write them', async () => {
    const program = join(buildDir(), 'quendal')
    const before = sha256(program)
    const refused: [string, Record<string, unknown>][] = [
      ['plugin:fs|write_file', { path: 'quendal', baseDir: 'resource', data: [0x7f, 0x45] }],
      ['plugin:fs|write_file', { path: 'resources/default.sqlite', baseDir: 'resource', data: 'x' }],
      ['plugin:fs|mkdir', { path: 'e2e-probe', baseDir: 'resource' }],
    ]
    for (const [cmd, args] of refused) {
      await expect(app.invoke(cmd, args)).rejects.toThrow(`forbidden path: ${join(buildDir(), String(args.path))}`)
    }
    expect(sha256(program)).toBe(before)
    expect(await app.invoke('plugin:fs|exists', { path: 'resources/default.sqlite', baseDir: 'resource' })).toBe(true)
  })

  it('delivers native events to listeners, also those sent before the page subscribed', async () => {
    const got = await app.executeAsync<unknown>(`
      const ipc = window.__QUENDAL_IPC__
      const seen = new Promise((ok) => ipc.on('e2e-ping', ok))
      await ipc.invokeUnparsed('plugin:event|emit', { event: 'e2e-ping', payload: { n: 1, text: 'a "quoted" \\\\ path' } })
      return await seen`)
    expect(got).toEqual({ n: 1, text: 'a "quoted" \\ path' })
    // An event that arrives before anyone listens waits for the first listener.
    const early = await app.executeAsync<unknown>(`
      const ipc = window.__QUENDAL_IPC__
      await ipc.invokeUnparsed('plugin:event|emit', { event: 'e2e-early', payload: [1, 2] })
      await new Promise((ok) => setTimeout(ok, 200))
      return await new Promise((ok) => ipc.on('e2e-early', ok))`)
    expect(early).toEqual([1, 2])
  })

  it('stays on its own pages when a page tries to go elsewhere', async () => {
    const before = await app.url()
    await app.execute('window.location.assign("data:text/html,<h1>elsewhere</h1>")')
    await app.execute('window.open("https://example.org/", "_blank")')
    await new Promise((ok) => setTimeout(ok, 500))
    expect(await app.url()).toBe(before)
    expect(await app.invoke('plugin:window|get_all_windows')).toEqual(['main'])
  })

  it('is brought to the front by a second start on the same data folder, which ends', async () => {
    // Another program (on a folder of its own) takes the focus first.
    const other = await startApp()
    try {
      await other.waitFor('!!window.__QUENDAL_IPC__')
      const focused = () => Promise.all([app.invoke('plugin:window|is_focused'), other.invoke('plugin:window|is_focused')])
      for (let i = 0; i < 50 && (await focused())[0]; i++) await sleep(100)
      expect(await focused()).toEqual([false, true])
      const second = spawnSync(join(buildDir(), 'quendal'), [], { env: programEnv(app.home), encoding: 'utf8', timeout: 20_000 })
      expect(second.status).toBe(0)
      expect(second.stdout).toContain(
        `Quendal already runs on the data folder ${join(app.home, 'data', 'de.tarnwald.kelvo.quendal')}: its window was brought to the front`,
      )
      for (let i = 0; i < 50 && !(await focused())[0]; i++) await sleep(100)
      expect(await focused()).toEqual([true, false])
      expect(typeof (await app.invoke('db_err'))).toBe('string')
    } finally {
      await other.quit()
    }
  })

  it('leaves a screenshot of the window', async () => {
    const file = await app.screenshot('shell-window')
    expect(file).toMatch(/shell-window\.png$/)
  })
})

// Two starts at the very same moment on a fresh data folder, as a double click does: one window,
// and the other start raises it and ends.
describe('two starts at once', () => {
  it('fifty rounds: one start runs, the other brings its window to the front and ends with 0', async () => {
    const program = join(buildDir(), 'quendal')
    for (let round = 0; round < 50; round++) {
      const home = mkdtempSync(join(tmpdir(), 'quendal-twice-'))
      const starts = [0, 1].map(() => {
        const child = spawn(program, [], { env: programEnv(home), stdio: ['ignore', 'pipe', 'pipe'] })
        const out = { text: '' }
        child.stdout.on('data', (d: Buffer) => (out.text += d.toString()))
        child.stderr.on('data', (d: Buffer) => (out.text += d.toString()))
        const ended = new Promise<number | null>((r) => child.once('exit', (code) => r(code)))
        return { child, out, ended }
      })
      const first = await Promise.race([
        ...starts.map((s, i) => s.ended.then(() => i)),
        sleep(30_000).then(() => -1),
      ])
      try {
        expect(first, `round ${round}: neither start ended, two windows run`).not.toBe(-1)
        const ended = starts[first]!
        const running = starts[1 - first]!
        expect(ended.child.exitCode, `round ${round}: ${ended.out.text}`).toBe(0)
        expect(ended.out.text, `round ${round}`).toContain('its window was brought to the front')
        expect(running.child.exitCode, `round ${round}: ${running.out.text}`).toBeNull()
      } finally {
        for (const s of starts) if (s.child.exitCode === null) s.child.kill('SIGTERM')
        await Promise.all(starts.map((s) => s.ended))
        rmSync(home, { recursive: true, force: true })
      }
    }
  }, 900_000)
})

describe('the key-value store', () => {
  it('keeps a value across a restart, while web storage is not kept', async () => {
    let app = await startApp()
    try {
      await app.waitFor('!!window.__QUENDAL_IPC__')
      const rid = await app.invoke<number>('plugin:store|load', { path: 'e2e.json' })
      await app.invoke('plugin:store|set', { rid, key: 'answer', value: { n: 42 } })
      await app.invoke('plugin:store|save', { rid })
      await app.execute('localStorage.setItem("e2e-private", "1")')
      app = await app.restart()
      await app.waitFor('!!window.__QUENDAL_IPC__')
      // Private mode: web storage is gone, the native store file is not.
      expect(await app.execute('return localStorage.getItem("e2e-private")')).toBeNull()
      const again = await app.invoke<number>('plugin:store|load', { path: 'e2e.json' })
      expect(await app.invoke('plugin:store|get', { rid: again, key: 'answer' })).toEqual([{ n: 42 }, true])
    } finally {
      await app.quit()
    }
  })
})
