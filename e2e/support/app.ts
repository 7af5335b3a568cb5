/**
 * Starts the real program under WebKitWebDriver and drives it.
 *
 *   import { startApp } from './support/app'
 *   const app = await startApp()            // fresh application-data directory
 *   await app.waitFor(() => location.pathname === '/')
 *   const text = await app.invoke('db_err') // a command from the page, answered by native code
 *   await app.screenshot('start')           // e2e/artifacts/start.png
 *   const again = await app.restart()       // same data directories, new process
 *   await again.quit()
 *
 * Needs QUENDAL_BUILD_DIR (the build tree holding `quendal`, built with -DQUENDAL_AUTOMATION=ON)
 * and a display (tools/test.sh runs the tests under xvfb-run and dbus-run-session).
 */
import { spawn, type ChildProcess } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const artifactsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'artifacts')

export function buildDir(): string {
  const dir = process.env.QUENDAL_BUILD_DIR
  if (!dir) throw new Error('QUENDAL_BUILD_DIR is not set')
  return resolve(dir)
}

/** Whether the build tree has the shipped resource database next to the program. */
export function hasResourceDb(): boolean {
  return existsSync(join(buildDir(), 'resources', 'default.sqlite'))
}

export interface AppOptions {
  /** Home of the XDG directories; a fresh temporary one when left out. */
  home?: string
  /** More environment for the program. */
  env?: Record<string, string>
  /** Another browser to start instead of the program (benchmarks compare with MiniBrowser). */
  binary?: string
  args?: string[]
  /** CPUs the driver, the program and its web processes may run on (`taskset -c`), e.g. "0". */
  cpus?: string
}

async function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const srv = createServer()
    srv.once('error', fail)
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address()
      srv.close(() => (addr && typeof addr === 'object' ? ok(addr.port) : fail(new Error('no port'))))
    })
  })
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms))

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`)
  }
}

export type ElementRef = { 'element-6066-11e4-a52e-4f735466cecf': string }

/** The environment the program runs in: its XDG directories below `home`. */
export function programEnv(home: string, options: AppOptions = {}): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_STATE_HOME: join(home, 'state'),
    ...options.env,
  }
}

/** The processes the driver started (the program), by their parent. */
function childrenOf(parent: number | undefined): number[] {
  if (parent === undefined) return []
  return readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number).filter((pid) => {
    try {
      return Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]) === parent
    } catch {
      return false // gone meanwhile
    }
  })
}

/** Whether the process still runs. */
export const alive = (pid: number) => {
  try {
    process.kill(pid, 0)
    return true
  } catch {
    return false
  }
}

export class App {
  private constructor(
    private readonly driver: ChildProcess,
    private readonly base: string,
    readonly sessionId: string,
    readonly home: string,
    private readonly options: AppOptions,
    private readonly programs: number[] = childrenOf(driver.pid),
  ) {}

  /** The program's process id (the driver's child). */
  get pid(): number | undefined {
    return this.programs[0]
  }

  static async start(options: AppOptions = {}): Promise<App> {
    const home = options.home ?? mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    for (const d of ['data', 'config', 'cache', 'state', 'runtime']) mkdirSync(join(home, d), { recursive: true })
    const port = await freePort()
    const env = programEnv(home, options)
    const command = ['WebKitWebDriver', `--port=${port}`, '--host=127.0.0.1']
    if (options.cpus) command.unshift('taskset', '-c', options.cpus)
    const driver = spawn(command[0], command.slice(1), {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    let driverLog = ''
    driver.stderr?.on('data', (d) => (driverLog += String(d)))
    const base = `http://127.0.0.1:${port}`
    for (let i = 0; ; i++) {
      try {
        const r = await fetch(`${base}/status`)
        if (r.ok) break
      } catch {
        /* not listening yet */
      }
      if (i > 100 || driver.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${driverLog}`)
      await sleep(50)
    }
    const binary = options.binary ?? join(buildDir(), 'quendal')
    const args = options.args ?? ['--automation']
    const res = await fetch(`${base}/session`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        capabilities: {
          alwaysMatch: {
            ...(options.binary ? {} : { browserName: 'quendal' }),
            'webkitgtk:browserOptions': { binary, args },
          },
        },
      }),
    })
    const body = (await res.json()) as { value: { sessionId?: string; error?: string; message?: string } }
    if (!res.ok || !body.value.sessionId) {
      driver.kill()
      throw new Error(`no session: ${JSON.stringify(body.value)} ${driverLog}`)
    }
    return new App(driver, base, body.value.sessionId, home, options)
  }

  private async call<T>(method: string, path: string, payload?: unknown): Promise<T> {
    const res = await fetch(`${this.base}/session/${this.sessionId}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: payload === undefined ? undefined : JSON.stringify(payload),
    })
    const body = (await res.json()) as { value: T & { error?: string; message?: string } }
    if (!res.ok) throw new WebDriverError(body.value?.error ?? String(res.status), body.value?.message ?? '')
    return body.value
  }

  /** Runs `script` (a function body; `arguments` holds `args`) in the page. */
  execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.call<T>('POST', '/execute/sync', { script, args })
  }

  /** Runs an async function body in the page; its returned promise's value comes back. */
  async executeAsync<T = unknown>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: e instanceof Error ? e.message : e }))`
    const r = await this.call<{ ok: boolean; v?: T; e?: unknown }>('POST', '/execute/async', { script, args })
    if (!r.ok) throw new Error(typeof r.e === 'string' ? r.e : JSON.stringify(r.e))
    return r.v as T
  }

  /** Calls a command through the page's bridge and reads its answer, fetching a kept one; rejects with its error text. */
  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.executeAsync<T>(`const answer = await window.__QUENDAL_IPC__.invokeUnparsed(args[0], args[1])
      return JSON.parse('json' in answer ? answer.json : await (await fetch(answer.url)).text())`, cmd, args)
  }

  /** Waits until `predicate` (page-side expression or function source) is true. */
  async waitFor(predicate: string | (() => unknown), timeoutMs = 15_000): Promise<void> {
    const src = typeof predicate === 'function' ? `return !!(${predicate.toString()})()` : `return !!(${predicate})`
    const end = Date.now() + timeoutMs
    for (;;) {
      try {
        if (await this.execute<boolean>(src)) return
      } catch (e) {
        if (Date.now() > end) throw e
      }
      if (Date.now() > end) throw new Error(`timed out waiting for ${src}`)
      await sleep(100)
    }
  }

  /** Loads an address of the program, e.g. navigate('quendal://localhost/settings'). */
  async navigate(url: string): Promise<void> {
    await this.call('POST', '/url', { url })
  }

  title(): Promise<string> {
    return this.call<string>('GET', '/title')
  }
  url(): Promise<string> {
    return this.call<string>('GET', '/url')
  }
  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.call('GET', '/window/rect')
  }
  /** Resizes the window (its inner size, as WebKitGTK applies it). */
  async setWindowSize(width: number, height: number): Promise<void> {
    await this.call('POST', '/window/rect', { width, height })
  }

  async find(css: string): Promise<ElementRef> {
    return this.call<ElementRef>('POST', '/element', { using: 'css selector', value: css })
  }
  async findAll(css: string): Promise<ElementRef[]> {
    return this.call<ElementRef[]>('POST', '/elements', { using: 'css selector', value: css })
  }
  async click(el: ElementRef): Promise<void> {
    await this.call('POST', `/element/${Object.values(el)[0]}/click`, {})
  }
  async text(el: ElementRef): Promise<string> {
    return this.call<string>('GET', `/element/${Object.values(el)[0]}/text`)
  }
  /** The role the webview's accessibility tree gives the element, as a screen reader meets it. */
  async computedRole(el: ElementRef): Promise<string> {
    return this.call<string>('GET', `/element/${Object.values(el)[0]}/computedrole`)
  }
  async type(el: ElementRef, text: string): Promise<void> {
    await this.call('POST', `/element/${Object.values(el)[0]}/value`, { text })
  }

  /** Turns the mouse wheel by `deltaY` pixels with the pointer at (x, y) of the viewport. */
  async wheel(x: number, y: number, deltaY: number): Promise<void> {
    await this.call('POST', '/actions', {
      actions: [{ type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x, y, deltaX: 0, deltaY, origin: 'viewport' }] }],
    })
    await this.call('DELETE', '/actions')
  }

  /** Presses a chord, e.g. keys(['Control', 'k']); names per WebDriver ("Control", "Escape", "Enter"). */
  async keys(chord: string[]): Promise<void> {
    const code: Record<string, string> = {
      Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D', Escape: '\uE00C', Enter: '\uE007',
      Tab: '\uE004', Backspace: '\uE003', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012',
      ArrowRight: '\uE014', Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F',
    }
    const values = chord.map((k) => code[k] ?? k)
    const actions = [
      ...values.map((value) => ({ type: 'keyDown', value })),
      ...[...values].reverse().map((value) => ({ type: 'keyUp', value })),
    ]
    await this.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] })
    await this.call('DELETE', '/actions')
  }

  /** Saves a screenshot of the window as e2e/artifacts/<name>.png and answers its path. */
  async screenshot(name: string): Promise<string> {
    // Without a GPU the program paints straight into the window; the view then presents only on a
    // change, and the driver's snapshot waits for the next presentation. An invisible change every
    // few frames until the snapshot is taken lets one come on a still page.
    await this.execute(`window.__quendalShotNudge ??= setInterval(() => {
      const d = document.createElement('div')
      d.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none'
      document.body.append(d)
      setTimeout(() => d.remove(), 20)
    }, 50); return 1`)
    let b64: string
    try {
      b64 = await this.call<string>('GET', '/screenshot')
    } finally {
      await this.execute('clearInterval(window.__quendalShotNudge); delete window.__quendalShotNudge; return 1').catch(() => {})
    }
    mkdirSync(artifactsDir, { recursive: true })
    const file = join(artifactsDir, `${name}.png`)
    writeFileSync(file, Buffer.from(b64, 'base64'))
    return file
  }

  /** Ends the session (the program exits) and the driver. */
  async quit(): Promise<void> {
    try {
      await fetch(`${this.base}/session/${this.sessionId}`, { method: 'DELETE' })
    } catch {
      /* the driver may be gone already */
    }
    // The program ends with its session, at once while the driver still runs. One that stayed
    // would take the next start on the same data folder for a second one, which hands over to it
    // and ends, leaving no session.
    for (let waited = 0; this.programs.some(alive) && waited < 250; waited++) await sleep(20)
    for (const pid of this.programs.filter(alive)) process.kill(pid, 'SIGKILL')
    this.driver.kill()
    await new Promise((r) => (this.driver.exitCode !== null ? r(null) : this.driver.once('exit', r)))
  }

  /** Quits and starts the program again on the same data directories. */
  async restart(): Promise<App> {
    await this.quit()
    return App.start({ ...this.options, home: this.home })
  }
}

export const startApp = (options?: AppOptions) => App.start(options)
