import { mkdirSync, readdirSync, readFileSync, readlinkSync, statSync, writeFileSync, mkdtempSync } from 'node:fs'
import { spawnSync } from 'node:child_process'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, type ElementRef, sleep } from './support/app'
import { goTo, settledScreenshot, startFrame } from './frame.support'
import { tabTo } from './support/focus'
import { itemText, makeCertificate, makeMinisignKey, minisignSignature, startCrashReceiver, startUpdateServer, type EnvelopeItem, type Receiver, type Served } from './start.servers'
import { buildRelease, CRASH_PORT, endCopies, installCopy, outlivedCopies, processesIn, UPDATE_PORT } from './start.tree'

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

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
const NEW_VERSION = '0.3.0'
let tree: string
// A real newer build of the program: the update the tests install.
let release: Buffer
let receiver: Receiver
beforeAll(async () => {
  ;({ tree, release } = buildRelease(key.pubkey, NEW_VERSION))
  receiver = await startCrashReceiver(CRASH_PORT)
}, 900_000)

/** Error reports (not feedback, replays or traces) that arrived from item `from` on. */
const errorReports = (from: number) => receiver.items.slice(from).filter((item) => item.type === 'event')

/** Clears a field as the user would, so that the form hears it. */
const clear = (app: App, selector: string) => app.execute(`
  const field = document.querySelector(arguments[0])
  field.value = ''
  field.dispatchEvent(new Event('input', { bubbles: true }))`, selector)

async function openFeedback(app: App) {
  if (!(await app.execute<boolean>('return !!document.getElementById("feedback-popover-panel")'))) {
    await app.click(await byText(app, 'button', 'Feedback geben'))
  }
  await app.waitFor(() => !!document.getElementById('feedback-popover-panel'))
}
afterAll(async () => {
  await receiver?.close()
})

async function startCopy(home?: string, trust?: string) {
  const copy = installCopy(tree, trust)
  process.env.QUENDAL_BUILD_DIR = copy.dir
  const app = await startFrame(home ? { home } : undefined)
  return { app, copy }
}

// A home whose name is found nowhere else, with a settings file the program cannot read: its
// path goes to the console, as a native error text quotes it.
const home = mkdtempSync(join(tmpdir(), 'Wacholderhain'))
const homeName = home.split('/').pop()!
mkdirSync(join(home, 'data', 'de.tarnwald.kelvo.quendal'), { recursive: true })
writeFileSync(join(home, 'data', 'de.tarnwald.kelvo.quendal', 'settings.json'), '[1, 2]')

/** An item as text; of feedback, without the feedback's own fields, which leave as typed. */
function sentText(item: EnvelopeItem): string {
  if (item.type !== 'feedback') return itemText(item)
  const { name: _n, contact_email: _e, message: _m, ...rest } = item.payload.contexts?.feedback ?? {}
  return JSON.stringify({ ...item.payload, contexts: { ...item.payload.contexts, feedback: rest } })
}

describe('start page in the window', () => {
  let app: App
  let visitStart: number
  beforeAll(async () => {
    visitStart = receiver.items.length
    ;({ app } = await startCopy(home))
    // No update host runs yet: the check fails, and says so.
    await app.waitFor(() => document.body.textContent!.includes('Suche fehlgeschlagen'))
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('runs the production bundle', () => {
    const scripts = readdirSync(join(tree, 'web-dist', '_app')).filter((f) => f.endsWith('.js'))
    expect(scripts.length).toBeGreaterThan(0)
    // A development bundle carries the framework's warnings.
    const development = scripts.filter((f) => readFileSync(join(tree, 'web-dist', '_app', f), 'utf8').includes('[Vue warn]'))
    expect(development).toEqual([])
  })

  it('shows the three cards and passes axe', async () => {
    const text = await app.execute<string>('return document.querySelector("main").innerText')
    for (const part of ['Willkommen bei der Quendalia', 'Updates und Versionshinweise', 'Aktuelle Version ist: 0.2.22',
      'Status: Suche fehlgeschlagen', 'Der Update-Server ist nicht erreichbar', 'Nutzerdaten zurücksetzen (noch in Arbeit)',
      'Zu den Gesetzen']) expect(text).toContain(part)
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

  it('tells at each field why the form was not sent, announced through the field, and passes axe', async () => {
    await openFeedback(app)
    const from = receiver.items.length
    await app.type(await app.find('input[aria-label="Ihre Mail Adresse"]'), 'ada@')
    await app.click(await byText(app, 'button', 'Nachricht senden'))
    await app.waitFor(() => document.querySelectorAll('[aria-invalid="true"]').length === 2)
    // Each field names its message through aria-describedby; the message is shown, and the
    // focus is on the first field at fault, so a screen reader reads it out with the field.
    const described = await app.execute<{ label: string; focused: boolean; text: string; shown: boolean }[]>(`
      return [...document.querySelectorAll('[aria-invalid="true"]')].map((field) => {
        const message = document.getElementById(field.getAttribute('aria-describedby'))
        return {
          label: field.getAttribute('aria-label') ?? field.labels[0].textContent.trim(),
          focused: document.activeElement === field,
          text: message?.textContent.trim() ?? '',
          shown: !!message && message.getBoundingClientRect().height > 0 && getComputedStyle(message).visibility === 'visible',
        }
      })`)
    expect(described).toEqual([
      { label: 'Ihre Mail Adresse', focused: true, text: expect.stringContaining('Mail-Adresse ist ungültig'), shown: true },
      { label: 'Fehlerbeschreibung (notwendig)', focused: false, text: expect.stringContaining('Bitte beschreiben Sie den Fehler'), shown: true },
    ])
    await settledScreenshot(app, 'start-feedback-failed-checks')
    expect(await audit(app)).toEqual([])
    await clear(app, 'input[aria-label="Ihre Mail Adresse"]')
    await app.waitFor(() => document.querySelectorAll('[aria-invalid="true"]').length === 1)
    await clear(app, '#Nachricht')
    expect(receiver.items.slice(from).filter((item) => item.type === 'feedback')).toEqual([])
  })

  it('keeps what the user typed out of an error report with its replay', async () => {
    await openFeedback(app)
    const from = receiver.items.length
    const typed = { 'input[aria-label="Ihre Mail Adresse"]': 'holunder@example.invalid', 'input[aria-label="Ihr Name"]': 'Quitten Baum',
      'input[aria-label="Betreff"]': 'Zitronenfalter & Co', '#Nachricht': 'Pflaumenmus geheim\uE007zweite Zeile' }
    for (const [selector, text] of Object.entries(typed)) await app.type(await app.find(selector), text)
    // The mail link's address holds it all, as the page keeps it.
    expect(await app.execute<string>('return document.querySelector("a[aria-label=\'Nachricht per Mail senden\']").href')).toContain('Zitronenfalter')

    await app.execute('setTimeout(() => { throw new Error("e2e privacy failure") })')
    const { payload: error } = await receiver.waitFor((item) =>
      item.type === 'event' && item.payload.exception?.values?.[0]?.value === 'e2e privacy failure')
    const replayId = error.contexts?.replay?.replay_id ?? error.tags?.replayId
    expect(replayId).toMatch(/^[0-9a-f]{32}$/)
    // The replay goes on past the typing: a part of it arrives after the error.
    await receiver.waitFor((item) => item.type === 'replay_recording' && receiver.items.indexOf(item) >= from, 20_000)
    await sleep(1500)

    const visit = receiver.items.slice(visitStart)
    expect(visit.some((item) => item.type === 'replay_event' && item.payload.replay_id === replayId)).toBe(true)
    const texts = visit.map(itemText)
    // The replay did record the open form, only without what was typed in it.
    expect(texts.some((t) => t.includes('feedback-popover-panel'))).toBe(true)
    const words = ['holunder', 'Quitten', 'Zitronenfalter', 'Pflaumenmus', 'geheim', 'zweite Zeile', 'zweite%20Zeile']
    expect(words.filter((word) => texts.some((t) => t.includes(word)))).toEqual([])
  })

  it('sends feedback from the open panel to the crash-report receiver', async () => {
    await openFeedback(app)
    for (const selector of ['input[aria-label="Ihre Mail Adresse"]', 'input[aria-label="Ihr Name"]', 'input[aria-label="Betreff"]', '#Nachricht']) {
      await clear(app, selector)
    }
    expect(await app.execute<boolean>('return document.getElementById("feedback-popover-panel").contains(document.activeElement)')).toBe(true)
    await app.type(await app.find('input[aria-label="Ihre Mail Adresse"]'), 'ada@example.invalid')
    await app.type(await app.find('input[aria-label="Ihr Name"]'), 'Ada Lovelace')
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
    // The production bundle keeps no handle on the app: make a component's own click handler
    // throw instead (the framework keeps it on the element under a symbol).
    await app.execute(`
      const button = [...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Suche nach Update')
      const handlers = button[Object.getOwnPropertySymbols(button).find((key) => key.description === '_vei')]
      handlers.onClick.value = () => { throw new Error('e2e component failure') }
      button.click()`)
    const { payload } = await receiver.waitFor((item) =>
      item.type === 'event' && item.payload.exception?.values?.[0]?.value === 'e2e component failure')
    expect(payload.exception.values[0].mechanism).toMatchObject({ handled: false })
    expect(payload.contexts.vue.lifecycleHook).toBeDefined()
    expect(payload.release).toMatch(/^[0-9a-f]{40}$/)
  })

  it('keeps the home folder and everything typed, but the feedback, out of all that the receiver got', async () => {
    // The searches: the database search of the sidebar and the in-law search, key by key.
    await app.type(await app.find('input[aria-label="Datenbanksuche"]'), 'Mispelbaum')
    const [law] = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    await goTo(app, `/law/${law.id}`)
    await app.waitFor(() => !!document.querySelector('#SecondaryNavSearch input'))
    await app.type(await app.find('#SecondaryNavSearch input'), 'Schlehdorn')
    // The route's trace, with a span for each keystroke, is sent once the next route begins.
    await goTo(app, '/')
    await receiver.waitFor((item) => item.type === 'transaction' && JSON.stringify(item.payload).includes('Law Section search'), 20_000)
    // The page knows the home; a console line and an error quote paths under it.
    const dataDir = await app.invoke<string>('plugin:path|resolve_directory', { directory: 'appData' })
    expect(dataDir).toContain(homeName)
    await app.execute(`console.error('cannot read ' + arguments[0] + '/hotkeys.json'); setTimeout(() => { throw new Error('e2e path ' + arguments[0]) })`, dataDir)
    const { payload: error } = await receiver.waitFor((item) => item.type === 'event' && /^e2e path /.test(item.payload.exception?.values?.[0]?.value ?? ''))
    expect(error.exception.values[0].value).toBe('e2e path <appData>')
    expect(JSON.stringify(error.breadcrumbs)).toContain('cannot read <appData>/hotkeys.json')
    await sleep(2000)

    const visit = receiver.items.slice(visitStart)
    expect(visit.some((item) => item.type === 'replay_recording')).toBe(true)
    const search = visit.flatMap((item) => (item.type === 'transaction' ? item.payload.spans ?? [] : []))
      .find((span: { description: string }) => span.description === 'Law Section search')
    expect(search.data['search.query_length']).toBeGreaterThan(0)
    expect(search.data['search.query']).toBeUndefined()
    // Everything typed in this visit, into every field, and the home's name.
    const typed = [homeName, 'Wacholderhain', 'Mispelbaum', 'Schlehdorn', 'Schlehd', 'holunder', 'Quitten', 'Zitronenfalter',
      'Pflaumenmus', 'zweite Zeile', 'Lovelace', 'Zeile eins', 'Zeile zwei', 'Fußnote']
    const leaks = visit.flatMap((item) => typed.filter((word) => sentText(item).includes(word)).map((word) => `${item.type}: ${word}`))
    expect(leaks).toEqual([])
    // The feedback itself did carry what the user wrote into it.
    expect(visit.some((item) => item.type === 'feedback' && item.payload.contexts.feedback.name === 'Ada Lovelace')).toBe(true)
  })

  it('keeps a search of common words out of an error whose message and stack arrive word for word', async () => {
    const [law] = await app.invoke<{ id: number }[]>('law_all', { page: 0, limit: 1 })
    await goTo(app, `/law/${law.id}`)
    await app.waitFor(() => !!document.querySelector('#SecondaryNavSearch input'))
    const sentence = 'Würde der Person und was ist'
    await app.type(await app.find('#SecondaryNavSearch input'), sentence)
    // A fault whose texts hold the typed words inside their own: "und" in "undefined", "der" in
    // "render" and "readHeaders", "ist" in "renderHistory". It runs from a script of the page, so
    // that its stack names where each frame stands.
    await app.execute(`
      const code = \`function renderHistory(probe) { return probe.render() }
        function readHeaders() { return renderHistory(undefined) }
        try { readHeaders() } catch (error) {
          window.probeFault = { message: error.message, stack: error.stack }
          setTimeout(() => { throw error })
        }\`
      const script = document.createElement('script')
      script.src = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }))
      document.head.append(script)`)
    await app.waitFor(() => !!(window as { probeFault?: unknown }).probeFault)
    const thrown = await app.execute<{ message: string; stack: string }>('return window.probeFault')
    expect(thrown.message).toBe("undefined is not an object (evaluating 'probe.render')")
    const { payload: error } = await receiver.waitFor((item) =>
      item.type === 'event' && item.payload.exception?.values?.[0]?.type === 'TypeError')
    const [exception] = error.exception.values
    expect(exception.value).toBe(thrown.message)
    // The stack as the page had it, frame by frame (the frames that name their script; the
    // client's own parser takes a blob script's "blob:" into the frame's function name).
    type Frame = { function: string; filename: string; lineno: number; colno: number }
    const sent = (exception.stacktrace.frames as Frame[])
      .map((f) => `${f.function}@${f.filename}:${f.lineno}:${f.colno}`.replace('@blob:@', '@blob:')).reverse()
    const own = thrown.stack.split('\n').filter((line) => line.includes('blob:'))
    expect(own.map((line) => line.split('@')[0])).toEqual(['renderHistory', 'readHeaders', 'global code'])
    expect(sent.slice(0, own.length)).toEqual(own)
    // Field names and the program's addresses stay; nothing of the search arrives.
    expect(error.request.url).toBe(`quendal://localhost/law/${law.id}`)
    expect(error.request.headers['User-Agent']).toContain('AppleWebKit')
    const text = JSON.stringify(error)
    for (const typed of [sentence, 'Würde', 'Person']) expect(text).not.toContain(typed)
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
    for (const [path, key, value] of [['settings.json', 'paginationLimit', 77], ['hotkeys.json', 'LawTextListFocus', { defaults: ['l'], keys: ['j'] }]] as const) {
      const rid = await app.invoke<number>('plugin:store|load', { path })
      await app.invoke('plugin:store|set', { rid, key, value })
      await app.invoke('plugin:store|save', { rid })
    }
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
      const read = async (path: string, key: string) =>
        (await again.invoke<unknown[]>('plugin:store|get', { rid: await again.invoke<number>('plugin:store|load', { path }), key }))[0]
      const kept = [await read('settings.json', 'paginationLimit'), await read('hotkeys.json', 'LawTextListFocus')]
      expect(kept).toEqual([77, { defaults: ['l'], keys: ['j'] }])
    } finally {
      await again.quit()
    }
  })
})

describe('update from a local HTTPS host', () => {
  const work = mkdtempSync(join(tmpdir(), 'quendal-update-'))
  const routes = new Map<string, Buffer | string | null>()
  let server: Served
  let trust: string

  const manifest = (signature: string) => JSON.stringify({
    version: NEW_VERSION,
    notes: 'Testversion mit Tabellen',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${UPDATE_PORT}/quendal-${NEW_VERSION}`, signature: Buffer.from(signature).toString('base64') } },
  })

  beforeAll(async () => {
    if (spawnSync('unshare', ['-m', 'true']).status !== 0) {
      throw new Error('the update tests run the program in a mount namespace of its own: they need root for `unshare -m`')
    }
    const tls = makeCertificate(work)
    trust = join(work, 'trust.pem')
    writeFileSync(trust, readFileSync('/etc/ssl/certs/ca-certificates.crt', 'utf8') + tls.cert)
    routes.set(`/quendal-${NEW_VERSION}`, release)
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

  /** The process running `program` as its file now stands (not an older file of that name). */
  function runningFrom(program: string): number | undefined {
    const { ino } = statSync(program)
    for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
      try {
        if (readlinkSync(`/proc/${pid}/exe`) === program && statSync(`/proc/${pid}/exe`).ino === ino) return Number(pid)
      } catch { /* gone, or not ours to look at */ }
    }
    return undefined
  }

  it('shows the start page within a few seconds when the host never answers', async () => {
    routes.set('/versions.json', null)
    const asked = server.requests.length
    const { app, copy } = await startCopy(undefined, trust)
    try {
      expect(server.requests.slice(asked)).toContain('/versions.json')
      expect(await app.execute<string>('return document.querySelector("main").innerText')).toMatch(/Status: Suche (läuft|fehlgeschlagen)/)
      // Milliseconds from the page's load to the start page's first frame; the check alone
      // would give up only later.
      const shown = await app.execute<number>(
        'return performance.getEntriesByName("quendal:start-painted")[0]?.startTime ?? performance.now()')
      expect(shown).toBeLessThan(8_000)
    } finally {
      await app.quit()
      // The program may outlive its session while the check still waits: let it end, so that
      // its failed check is not taken for a report of the next test.
      for (let i = 0; i < 250 && processesIn(copy.dir).length > 0; i++) await sleep(100)
    }
  })

  it('installs a newer build with progress, restarts into it and reports no error', async () => {
    routes.set('/versions.json', manifest(minisignSignature(key, release)))
    const from = receiver.items.length
    const { app, copy } = await openUpdateDialog()
    let restarted: number | undefined
    try {
      const text = await app.execute<string>('return document.querySelector("[role=dialog]").innerText')
      expect(text).toContain(`Neue Version ist: ${NEW_VERSION}`)
      expect(text).toContain('Beschreibung: Testversion mit Tabellen')
      expect(await app.execute<string>('return document.querySelector("main").innerText')).toContain('Status: Update verfügbar')
      await app.screenshot('start-update-dialog')
      expect(await audit(app)).toEqual([])

      const oldFile = statSync(copy.program).ino
      // By key, as a keyboard user starts it: the bar then takes the focus and shows it.
      await tabTo(app, 'Update')
      await app.keys(['Enter'])
      await app.waitFor(() => !!document.getElementById('update-progress-bar'))
      expect(await app.execute<[string, string, string]>(`
        const bar = document.activeElement, style = getComputedStyle(bar)
        return [bar.id, style.outlineStyle, style.outlineWidth]`)).toEqual(['update-progress-bar', 'solid', '4px'])
      const seen = new Set<string>()
      for (let i = 0; i < 200 && restarted === undefined; i++) {
        const value = await app.execute<string | null>(
          'return document.querySelector("[role=progressbar]")?.getAttribute("aria-valuenow") ?? null').catch(() => null)
        if (value !== null) seen.add(value)
        if (seen.size === 2) await app.screenshot('start-update-progress')
        if (statSync(copy.program).ino !== oldFile) restarted = runningFrom(copy.program)
        await sleep(50)
      }
      expect([...seen].every((v) => Number(v) % 10 === 0)).toBe(true)
      expect(seen.size).toBeGreaterThan(1)
      expect(readFileSync(copy.program).equals(release)).toBe(true)
      // The restart started the installed build in the same process, not the old program again.
      expect(restarted).toBeDefined()
      // Time for a report of the ended page to arrive, were one sent.
      await sleep(2000)
      expect(errorReports(from)).toEqual([])
    } finally {
      if (restarted !== undefined) process.kill(restarted)
      await app.quit()
    }

    // Started again, the installed build says it is the new version and finds nothing newer.
    process.env.QUENDAL_BUILD_DIR = copy.dir
    const again = await startFrame({ home: app.home })
    try {
      await again.waitFor(() => document.body.textContent!.includes('kein Update'), 20_000)
      const main = await again.execute<string>('return document.querySelector("main").innerText')
      expect(main).toContain(`Aktuelle Version ist: ${NEW_VERSION}`)
      expect(main).toContain('Status: kein Update')
      expect(await again.execute<boolean>(dialogShown)).toBe(false)
      expect(errorReports(from)).toEqual([])
    } finally {
      await again.quit()
    }
  })

  it('installs nothing when the signature does not verify', async () => {
    const other = makeMinisignKey()
    routes.set('/versions.json', manifest(minisignSignature(other, release)))
    const { app, copy } = await openUpdateDialog()
    try {
      const before = readFileSync(copy.program)
      await app.click(await byText(app, '[role=dialog] button', 'Update'))
      // The failed install is reported and the dialog says why; the program stays as it was.
      const { payload } = await receiver.waitFor((item) =>
        item.type === 'event' && /signature/i.test(item.payload.exception?.values?.[0]?.value ?? ''), 20_000)
      expect(await app.execute<boolean>(dialogShown)).toBe(true)
      await app.waitFor(() => !!document.getElementById('update-failure'))
      expect(await app.execute<string>('return document.getElementById("update-failure").textContent'))
        .toContain(payload.exception.values[0].value)
      // Focused by script, and showing it.
      expect(await app.execute<[string, string]>(`
        const style = getComputedStyle(document.activeElement)
        return [document.activeElement.id, style.outlineStyle]`)).toEqual(['update-failure', 'solid'])
      expect(readFileSync(copy.program).equals(before)).toBe(true)
      expect(runningFrom(copy.program)).toBeDefined()
    } finally {
      await app.quit()
    }
  })
})

describe('after the window tests', () => {
  it('leaves no program running', async () => {
    await endCopies()
    expect(outlivedCopies()).toEqual([])
  })
})
