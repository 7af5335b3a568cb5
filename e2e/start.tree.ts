// The build tree for the start-page tests: the web interface reports to a local crash-report
// receiver and the updater asks a local HTTPS host, verifying with a key made for the run.
import { spawnSync } from 'node:child_process'
import { chmodSync, cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')

// Fixed, because the crash-report address is built into the web interface.
export const CRASH_PORT = Number(process.env.QUENDAL_E2E_CRASH_PORT ?? 47832)
export const UPDATE_PORT = Number(process.env.QUENDAL_E2E_UPDATE_PORT ?? 47833)
export const crashDsn = `http://0123456789abcdef0123456789abcdef@127.0.0.1:${CRASH_PORT}/1`
export const updateEndpoint = `https://127.0.0.1:${UPDATE_PORT}/versions.json`
/**
 * The tree's update check gives up after this long, so that a host that never answers is quick to
 * test; yet later than the start page's own wait for it (3 s), so that an answer can come late.
 */
export const CHECK_TIMEOUT_MS = 8_000

export interface TreeOptions {
  /** The version the program claims instead of the project's (the update tests' newer release). */
  version?: string
  /** Build the web interface again (the first build of a run does). */
  freshWeb?: boolean
}

/**
 * Builds (incrementally) build-e2e-start, or the tree QUENDAL_E2E_START_TREE names, with the
 * given updater key; answers its directory. The web interface is the production bundle, as
 * shipped: the test runner's NODE_ENV=test would give a development one.
 */
export function buildStartTree(pubkey: string, { version = '', freshWeb = true }: TreeOptions = {}): string {
  const dir = resolve(root, process.env.QUENDAL_E2E_START_TREE ?? 'build-e2e-start')
  // The web build does not notice the environment: build it again every run, so that a build
  // of this tree made without the receiver's address cannot linger.
  if (freshWeb) rmSync(join(dir, 'web-dist.stamp'), { force: true })
  const build = () => spawnSync(join(root, 'tools', 'build.sh'), [dir,
    '-DQUENDAL_AUTOMATION=ON', '-DQUENDAL_BUILD_TESTS=OFF', '-DQUENDAL_BUILD_BENCHMARKS=OFF',
    `-DQUENDAL_UPDATE_ENDPOINT=${updateEndpoint}`, `-DQUENDAL_UPDATE_PUBKEY=${pubkey}`,
    `-DQUENDAL_VERSION_OVERRIDE=${version}`],
  { cwd: root, env: { ...process.env, NODE_ENV: 'production', VITE_CRASH_DSN: crashDsn, VITE_UPDATE_CHECK_TIMEOUT_MS: String(CHECK_TIMEOUT_MS) },
    encoding: 'utf8', timeout: 480_000 })
  // Once more after a failure: a web build running at the same moment can trip the first one.
  let outcome = build()
  if (outcome.status !== 0) outcome = build()
  if (outcome.status !== 0) throw new Error(`${dir} failed to build:\n${(outcome.stdout + outcome.stderr).slice(-4000)}`)
  return dir
}

/**
 * A newer release of the program: the tree built once claiming `version`, its program file
 * kept, then built back to the project's version (only the version's few objects are redone).
 */
export function buildRelease(pubkey: string, version: string): { tree: string; release: Buffer } {
  const newer = buildStartTree(pubkey, { version })
  const release = readFileSync(join(newer, 'quendal'))
  return { tree: buildStartTree(pubkey, { freshWeb: false }), release }
}

/** The processes that run a program file of `dir`, also one that an update has replaced since. */
export function processesIn(dir: string): number[] {
  const found: number[] = []
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`).startsWith(`${dir}/`)) found.push(Number(pid))
    } catch { /* gone, or not ours to look at */ }
  }
  return found
}

const copies: string[] = []
const outlived: string[] = []

/**
 * Waits a few seconds for the programs of every copy to end after their session, then ends
 * what is left and notes it: a test run must leave no process behind.
 */
export async function endCopies(): Promise<void> {
  for (const dir of copies.splice(0)) {
    for (let i = 0; i < 50 && processesIn(dir).length > 0; i++) await new Promise((r) => setTimeout(r, 100))
    const left = processesIn(dir)
    if (left.length === 0) continue
    outlived.push(`${dir}: ${left.join(', ')}`)
    for (const pid of left) {
      try { process.kill(pid, 'SIGKILL') } catch { /* ended meanwhile */ }
    }
  }
}

/** The copies whose programs outlived their session (see `endCopies`). */
export const outlivedCopies = (): string[] => [...outlived]

/**
 * A copy of the program in a directory of its own, started through a wrapper that records
 * the exit code in `exit-code` (the driver does not tell it). Copying also keeps the tree's
 * own program intact when an update replaces the installed one.
 */
export function installCopy(tree: string, trust?: string): { dir: string; program: string; exitCode: () => string | undefined } {
  const dir = mkdtempSync(join(tmpdir(), 'quendal-start-'))
  copies.push(dir)
  const program = join(dir, 'quendal.bin')
  cpSync(join(tree, 'quendal'), program)
  if (existsSync(join(tree, 'resources'))) cpSync(join(tree, 'resources'), join(dir, 'resources'), { recursive: true })
  const wrapper = join(dir, 'quendal')
  // Signals from the driver go on to the program, so that quitting leaves no process behind.
  // The driver may also end its session by killing the wrapper outright, which no trap hears,
  // or end itself first: each process then gets a TERM as its parent dies (the program keeps
  // that through unshare's and sh's exec; the wrapper sets it on itself, its parent being the driver).
  const orphanGuard = 'setpriv --pdeathsig TERM --'
  writeFileSync(wrapper, [
    '#!/bin/sh',
    `[ -z "$QUENDAL_GUARDED" ] && QUENDAL_GUARDED=1 exec ${orphanGuard} "$0" "$@"`,
    trust
      // The program trusts the system's certificates; in a mount namespace of its own, that
      // bundle also holds the test host's certificate. Nothing outside the process changes.
      ? `${orphanGuard} unshare -m -- sh -c 'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"' "${trust}" "${program}" "$@" &`
      : `${orphanGuard} "${program}" "$@" &`,
    'pid=$!',
    'trap \'kill $pid 2>/dev/null\' TERM INT HUP',
    'wait $pid; code=$?',
    'if kill -0 $pid 2>/dev/null; then wait $pid; code=$?; fi',
    `echo $code > "${dir}/exit-code"`,
    'exit $code',
    '',
  ].join('\n'))
  chmodSync(wrapper, 0o755)
  const codeFile = join(dir, 'exit-code')
  return { dir, program, exitCode: () => (existsSync(codeFile) ? readFileSync(codeFile, 'utf8').trim() : undefined) }
}
