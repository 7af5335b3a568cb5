// The program as `cmake --install` lays it out, started from a temporary prefix: it must find
// its resource database in share/quendal/resources, with nothing beside the program.
import { spawnSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, buildDir, startApp } from './support/app'
import { goTo, waitForStart } from './support/reading'
import { readLaws, stripTags } from './support/readingData'

describe('the installed program', () => {
  const destdir = mkdtempSync(join(tmpdir(), 'quendal-installed-'))
  const prefix = join(destdir, 'usr')
  const tree = buildDir()
  let app: App

  beforeAll(async () => {
    const install = spawnSync('cmake', ['--install', tree, '--prefix', '/usr'], {
      env: { ...process.env, DESTDIR: destdir }, encoding: 'utf8', timeout: 120_000 })
    if (install.status !== 0) throw new Error(`cmake --install failed:\n${install.stdout}${install.stderr}`)
    process.env.QUENDAL_BUILD_DIR = join(prefix, 'bin')
    app = await startApp()
    await waitForStart(app)
  })
  afterAll(async () => {
    await app?.quit()
    process.env.QUENDAL_BUILD_DIR = tree
    rmSync(destdir, { recursive: true, force: true })
  })

  it('runs from the prefix with share/quendal as its resource directory', async () => {
    expect(existsSync(join(prefix, 'bin', 'resources'))).toBe(false)
    const resource = await app.invoke<string>('plugin:path|resolve_directory', { directory: 'resource' })
    expect(resource).toBe(realpathSync(join(prefix, 'share', 'quendal')))
    expect(await app.invoke('db_err')).toBe('')
  })

  // Docks find the menu entry of a window by its class (X11) or app id (Wayland, the same name).
  it('names its window as its desktop entry expects', () => {
    const entry = readFileSync(join(prefix, 'share', 'applications', 'de.tarnwald.kelvo.quendal.desktop'), 'utf8')
    expect(entry).toMatch(/^StartupWMClass=de\.tarnwald\.kelvo\.quendal$/m)
    const tree = spawnSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' }).stdout
    const windows = [...tree.matchAll(/^\s*(0x[0-9a-f]+) "Quendalia Quendal"/gm)].map((m) => m[1]!)
    expect(windows.length).toBeGreaterThan(0)
    for (const id of windows) {
      const wmClass = spawnSync('xprop', ['-id', id, 'WM_CLASS'], { encoding: 'utf8' }).stdout
      expect(wmClass.trim()).toBe('WM_CLASS(STRING) = "de.tarnwald.kelvo.quendal", "de.tarnwald.kelvo.quendal"')
    }
  })

  it('opens a law from the library', async () => {
    const law = readLaws(join(prefix, 'share', 'quendal')).find((l) => l.abbr !== '' && l.subdivisions.length > 0)!
    await goTo(app, '/laws')
    await app.waitFor(`!!document.getElementById(${JSON.stringify(`link_${law.abbr}`)})`)
    await app.click(await app.find(`[id="link_${law.abbr}"]`))
    const first = law.subdivisions[0]
    await app.waitFor(`location.pathname === "/law/${law.id}" && !!document.getElementById("${first.id}")`, 20_000)
    const text = await app.execute<string>('return document.getElementById(arguments[0]).textContent', String(first.id))
    const words = stripTags(first.content).split(/\s+/).filter((w) => w.length > 3).slice(0, 3)
    for (const word of words) expect(text).toContain(word)
  })
})
