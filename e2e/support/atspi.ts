/**
 * The program's accessibility tree as a screen reader reads it (AT-SPI, through python3-pyatspi),
 * and its processes. The accessibility bus is the session bus's: run under dbus-run-session.
 *
 *   const report = walkTree(app.pid!)                // every object asked for its text attributes
 *   const page = pageState(app.pid!)                 // focus, alerts, headings, fields, links
 */
import { execFileSync, spawnSync } from 'node:child_process'
import { mkdirSync, readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { artifactsDir } from './app'

const helper = join(dirname(fileURLToPath(import.meta.url)), 'atspi.py')

export interface WalkReport {
  objects: number
  texts: number
  runs: number
  locales: Record<string, number>
  errors: string[]
  lost: boolean
}

export interface PageState {
  documents: string[]
  focused: { role: string; id: string; name: string } | null
  alerts: string[]
  headings: string[]
  entries: { name: string; text: string }[]
  links: { name: string; uri: string }[]
  dialogs: number
  /** The ids of the law's subdivisions listed. */
  subdivisions: number[]
}

function run<T>(args: string[], timeoutMs: number): T {
  // Debian's Python, where python3-pyatspi lives (not one a version manager puts first).
  const r = spawnSync('/usr/bin/python3', [helper, ...args], { encoding: 'utf8', timeout: timeoutMs, maxBuffer: 64 << 20 })
  const line = r.stdout.trim().split('\n').pop() ?? ''
  if (!line.startsWith('{')) throw new Error(`atspi.py ${args.join(' ')} failed: ${r.error?.message ?? ''} ${r.stderr.slice(-2000)}`)
  const answer = JSON.parse(line) as T & { error?: string }
  if (answer.error) throw new Error(answer.error)
  return answer
}

/** Asks every object of the program for its locale and text attributes; `runs`: every run of each text. */
export const walkTree = (pid: number, { runs = false, timeoutMs = 600_000 } = {}): WalkReport =>
  run<WalkReport>(['walk', String(pid), ...(runs ? ['--runs'] : [])], timeoutMs)

/** What a screen reader finds on the page now. */
export const pageState = (pid: number): PageState => run<PageState>(['state', String(pid)], 120_000)

/** Presses keys through the display server, as a keyboard does: names as `Down`, `Tab`, `ctrl+l`. */
export const pressKeys = (...keys: string[]): void => void run<{ pressed: number }>(['keys', ...keys], 60_000)

/** Gives the program's window the keyboard focus (a bare X server has no window manager to). */
export const focusWindow = (pid: number): number => run<{ windows: number }>(['focus-window', String(pid)], 30_000).windows

/** The processes below `root`, with their names. */
export function descendants(root: number): { pid: number; name: string }[] {
  const all = readdirSync('/proc').filter((p) => /^\d+$/.test(p)).flatMap((pid) => {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8')
      return [{ pid: Number(pid), parent: Number(/PPid:\s+(\d+)/.exec(status)?.[1]), name: /Name:\s+(.*)/.exec(status)?.[1] ?? '' }]
    } catch {
      return [] // gone meanwhile
    }
  })
  const found: { pid: number; name: string }[] = []
  for (let queue = [root]; queue.length > 0;) {
    const parent = queue.shift()
    for (const p of all.filter((q) => q.parent === parent)) {
      found.push({ pid: p.pid, name: p.name })
      queue.push(p.pid)
    }
  }
  return found
}

/** The program's web processes (their name is cut to 15 characters). */
export const webProcesses = (pid: number): number[] =>
  descendants(pid).filter((p) => p.name.startsWith('WebKitWebProces')).map((p) => p.pid)

/** A screenshot of the whole display (when the driver cannot take one) as e2e/artifacts/<name>.png. */
export function screenshotDisplay(name: string): string {
  mkdirSync(artifactsDir, { recursive: true })
  const file = join(artifactsDir, `${name}.png`)
  execFileSync('import', ['-window', 'root', file])
  return file
}
