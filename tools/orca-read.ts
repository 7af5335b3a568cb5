// Reads a law with Orca, as a screen-reader user does: Orca runs first, the program starts, the
// keys are real key presses through the X server (Ctrl+L to the law's text, then KEY, by default
// H from heading to heading), and Orca's debug file records what it speaks. Prints the spoken
// lines and whether the page's process lived; exits 1 when it ended, 2 when Orca spoke nothing of
// the law's text. Debian's Orca (43) moves line by line (Down) in a WebKitGTK page only with
// WebKit's caret browsing, which the window leaves off: there Down says nothing.
// Run through tools/orca-read.sh (display, session bus and build tree).
import { spawn } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { sleep, startApp } from '../e2e/support/app'
import { focusWindow, pressKeys, webProcesses } from '../e2e/support/atspi'
import { goTo, waitForStart } from '../e2e/support/reading'
import { heading, lawByAbbr, readLaws, stripTags } from '../e2e/support/readingData'

const abbr = process.argv[2] ?? 'StVO'
const presses = Number(process.argv[3] ?? 12)
const key = process.argv[4] ?? 'h'
const law = lawByAbbr(readLaws(), abbr)
const dir = mkdtempSync(join(tmpdir(), 'quendal-orca-'))
const log = join(dir, 'orca.debug')

/** Waits until Orca's debug file stands still: it has said what it had to say. */
async function orcaIdle(): Promise<void> {
  for (let last = -1, i = 0; i < 120; i++) {
    await sleep(1000)
    const size = existsSync(log) ? statSync(log).size : 0
    if (size === last && size > 0) return
    last = size
  }
}

// First, so that the web process finds a screen reader when it starts and reports to it.
const orca = spawn('orca', ['--replace', '-u', join(dir, 'prefs'), '--debug-file', log], { stdio: 'ignore' })
await orcaIdle()
const app = await startApp()
let code = 0
try {
  await waitForStart(app)
  await goTo(app, `/law/${law.id}`)
  await app.waitFor('!!document.querySelector("#LawTextList li[id]") && !document.querySelector("#LawTextList [aria-busy]")', 60_000)
  const [web] = webProcesses(app.pid!)
  focusWindow(app.pid!)
  await orcaIdle()
  pressKeys('ctrl+l')
  await orcaIdle()
  pressKeys(...Array.from({ length: presses }, () => key))
  await orcaIdle()
  await app.screenshot('orca-reading')
  const spoken = readFileSync(log, 'utf8').split('\n').flatMap((l) => /SPEECH OUTPUT: '(.*?)' ?\{/.exec(l)?.[1] ?? [])
  console.log(spoken.map((s) => `  ${s}`).join('\n'))
  const words = new Set(law.subdivisions.slice(0, 10).flatMap((s) => `${heading(s)} ${stripTags(s.content)}`.match(/\p{L}{6,}/gu) ?? []))
  const lawSpoken = spoken.filter((s) => (s.match(/\p{L}{6,}/gu) ?? []).some((w) => words.has(w)) && !/^landmark /.test(s))
  const alive = webProcesses(app.pid!).includes(web)
  console.log(`page's process ${alive ? 'lived' : 'ended'}; lines of the law spoken: ${lawSpoken.length}; debug file ${log}`)
  code = !alive ? 1 : lawSpoken.length === 0 ? 2 : 0
} finally {
  orca.kill()
  await app.quit()
}
process.exit(code)
