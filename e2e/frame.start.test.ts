import { chownSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import Database from 'better-sqlite3'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { type App, type ElementRef, buildDir, startApp } from './support/app'
import { settledScreenshot, startFrame, startWithoutResourceDb } from './frame.support'

describe('start-up', () => {
  let app: App
  beforeAll(async () => {
    app = await startFrame()
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('moves from the splash page to "/" inside the frame with sidebar, top bar and help tab', async () => {
    expect(await app.url()).toMatch(/^quendal:\/\/localhost\/$/)
    for (const id of ['NavigationSidebar', 'SecondaryNavBackButton', 'ShortcutHelp', 'NavigationSidebarNav']) {
      expect(await app.execute<boolean>(`return !!document.getElementById('${id}')`), id).toBe(true)
    }
    expect(await app.execute<string>('return document.querySelector("aside").getAttribute("aria-label")')).toBe('Hilfe und Übersicht')
    expect(await app.execute<string>('return document.documentElement.lang')).toBe('de')
    // the splash page left no entry in the window's history
    expect(await app.execute<number>('return history.length')).toBe(1)
    await settledScreenshot(app, 'frame-light')
  })

  it('says that the default build, with the placeholder update address, has no update service', async () => {
    const card = await app.execute<string>('return document.querySelector("main").innerText')
    expect(card).toContain('Status: kein Update-Dienst')
    expect(card).toContain('ohne Update-Dienst gebaut')
    expect(card).not.toMatch(/fehlgeschlagen|Internetverbindung|Suche nach Update/)
    await settledScreenshot(app, 'start-no-update-service')
  })

  it('records the start page as the first visit', async () => {
    await app.waitFor('[...document.querySelectorAll("#NavigationSidebarNav a")].some((a) => a.textContent.trim() === "Startseite")')
  })

  it('without a crash-report address (the default build) loads the replay part only when the feedback form opens', async () => {
    // The webview keeps no resource timing for the program's own scheme: ask the client itself.
    const loaded = '((c) => !!c[c.version].defaultCurrentScope.getClient().getIntegrationByName("Replay"))(window.__SENTRY__)'
    expect(await app.execute<boolean>(`return ${loaded}`)).toBe(false)
    await app.click(await app.execute<ElementRef>('return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Feedback geben")'))
    await app.waitFor(() => !!document.getElementById('feedback-popover-panel'))
    await app.waitFor(loaded)
  })
})

describe('start-up with a damaged settings file and a folder in place of the shortcut file', () => {
  it('comes up with the defaults, keeps both beside and says so once in an alert', async () => {
    const home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    const data = join(home, 'data', 'de.tarnwald.kelvo.quendal')
    mkdirSync(join(data, 'hotkeys.json', 'inner'), { recursive: true })
    writeFileSync(join(data, 'settings.json'), '{"paginationLimit": "10')
    const app = await startFrame({ home })
    try {
      await app.waitFor(() => document.querySelectorAll('#SettingsNotices p').length === 2)
      const kept = readdirSync(data).filter((f) => f.includes('.corrupt-')).sort()
      expect(kept).toHaveLength(2)
      expect(kept[0]).toMatch(/^hotkeys\.json\.corrupt-\d{8}T\d{6}Z$/)
      expect(statSync(join(data, kept[0])).isDirectory()).toBe(true)
      expect(readFileSync(join(data, kept[1]), 'utf8')).toBe('{"paginationLimit": "10')
      const texts = await app.execute<string[]>('return [...document.querySelectorAll("#SettingsNotices p")].map((p) => p.textContent.trim())')
      expect(texts.sort()).toEqual([
        `Die Einstellungen konnten nicht gelesen werden und wurden auf die Standardwerte zurückgesetzt. Die alte Datei liegt unter ${join(data, kept[1])}.`,
        `Die Kurzbefehle konnten nicht gelesen werden und wurden auf die Standardwerte zurückgesetzt. Die alte Datei liegt unter ${join(data, kept[0])}.`,
      ])
      expect(await app.execute<string>('return document.getElementById("SettingsNotices").getAttribute("role")')).toBe('alert')
      // The shortcut file is whole again: the first start's save worked.
      expect(Object.keys(JSON.parse(readFileSync(join(data, 'hotkeys.json'), 'utf8')))).toHaveLength(9)
      await settledScreenshot(app, 'frame-settings-reset')
      await app.click(await app.find('#SettingsNotices button'))
      await app.waitFor(() => document.querySelectorAll('#SettingsNotices p').length === 1)
    } finally {
      await app.quit()
    }
  })
})

describe('start-up on an English system', () => {
  it('chooses English: a page name without an English text shows in German', async () => {
    const app = await startFrame({ env: { LANGUAGE: 'en_GB', LANG: 'en_GB.UTF-8', LC_ALL: 'en_GB.UTF-8' } })
    try {
      expect(await app.execute<string>('return document.documentElement.lang')).toBe('en')
      const links = await app.execute<string[]>('return [...document.querySelectorAll("#NavigationSidebarNav a")].map((a) => a.textContent.trim())')
      expect(links).toContain('Startseite')
      expect(links).toContain('Alle Gesetze')
    } finally {
      await app.quit()
    }
  })
})

describe('start-up without the resource database', () => {
  let app: App
  beforeAll(async () => {
    app = await startWithoutResourceDb()
  })
  afterAll(async () => {
    await app?.quit()
  })

  it('lists the error items on the splash page and stays there', async () => {
    await app.waitFor('document.getElementById("splashState")?.dataset.state === "failed"', 30_000)
    const text = await app.execute<string>('return document.getElementById("splashState").textContent')
    expect(text).toContain('Es wurden Fehler gefunden. Bitte den Fehler und die Datenbank-Informationen mitgeben')
    const items = await app.execute<string[]>('return [...document.querySelectorAll("#splashState li")].map((li) => li.textContent)')
    const error = await app.invoke<string>('db_err')
    expect(error).not.toBe('')
    // One item per sentence; the closing full stop gives no empty item.
    expect(items).toEqual(error.split(/\.(?=\s|$)/).filter((piece) => piece.trim() !== ''))
    // The missing file is named whole, not cut at the dot of its name.
    expect(error).toContain('default.sqlite')
    expect(items.some((item) => item.includes('/resources/default.sqlite'))).toBe(true)
    await new Promise((r) => setTimeout(r, 1500))
    expect(new URL(await app.url()).pathname).toBe('/splashscreen')
    expect(await app.execute<boolean>('return !!document.getElementById("NavigationSidebar")')).toBe(false)
    await settledScreenshot(app, 'splash-error')
  })
})

// The data folder of a start with `home` as the home folder.
const dataFolder = (home: string) => join(home, 'data', 'de.tarnwald.kelvo.quendal')

describe('start-up with a damaged data folder', () => {
  it('keeps a user database with a wrong version mark aside and comes up with its bookmarks and visits', async () => {
    const home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    mkdirSync(dataFolder(home), { recursive: true })
    const shipped = new Database(join(buildDir(), 'resources', 'default.sqlite'), { readonly: true })
    const law = (shipped.prepare('SELECT id FROM Law ORDER BY id LIMIT 1').get() as { id: number }).id
    shipped.close()
    const user = new Database(join(dataFolder(home), 'quendal.sqlite'))
    user.exec(`
      CREATE TABLE History (timestamp INTEGER NOT NULL, name TEXT NOT NULL, label TEXT, path TEXT NOT NULL, query TEXT);
      CREATE TABLE Bookmark (timestamp INTEGER NOT NULL, law INTEGER NOT NULL UNIQUE, is_set INTEGER NOT NULL);
      INSERT INTO History VALUES (1000, 'laws', 'vor dem Schaden', '/laws', '');
      INSERT INTO Bookmark VALUES (1000, ${law}, 1);
      PRAGMA user_version = 4320;`)
    user.close()

    const app = await startFrame({ home })
    try {
      expect((await app.invoke<{ id: number }[]>('law_bookmarks')).map((l) => l.id)).toEqual([law])
      const labels = (await app.invoke<{ label: string }[]>('history_latest', { limit: 10 })).map((v) => v.label)
      expect(labels).toContain('vor dem Schaden')
      const kept = readdirSync(dataFolder(home)).filter((name) => name.startsWith('quendal.sqlite.corrupt-'))
      expect(kept).toHaveLength(1)
      // Said once in the frame, in the alert region the settings notices use.
      await app.waitFor(() => document.querySelectorAll('#SettingsNotices p').length === 1)
      expect(await app.execute<string>('return document.querySelector("#SettingsNotices p").textContent.trim()')).toBe(
        'Die Datenbank mit den Lesezeichen und dem Verlauf konnte nicht verwendet werden und wurde neu angelegt. ' +
          `Die alte Datei liegt unter ${join(dataFolder(home), kept[0])}. Übernommen wurden: Lesezeichen 1, Einträge im Verlauf 1.`,
      )
      await settledScreenshot(app, 'frame-user-database-replaced')
    } finally {
      await app.quit()
      rmSync(home, { recursive: true, force: true })
    }
  })

  it('comes up from a data folder whose name is not UTF-8, naming it with the bad byte replaced', async () => {
    const home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    // Node hands the environment over as UTF-8: a script sets the byte itself.
    const wrapper = join(home, 'quendal')
    writeFileSync(wrapper, `#!/bin/sh\nXDG_DATA_HOME="$HOME/daten-$(printf '\\374')" exec '${join(buildDir(), 'quendal')}' "$@"\n`, { mode: 0o755 })
    const data = Buffer.concat([Buffer.from(`${home}/daten-`), Buffer.from([0xfc]), Buffer.from('/de.tarnwald.kelvo.quendal')])
    mkdirSync(data, { recursive: true, mode: 0o700 })
    writeFileSync(Buffer.concat([data, Buffer.from('/quendal.sqlite')]), 'x'.repeat(4096))
    const app = await startFrame({ home, binary: wrapper })
    try {
      const kept = readdirSync(data).filter((name) => name.startsWith('quendal.sqlite.corrupt-'))
      expect(kept).toHaveLength(1)
      await app.waitFor(() => document.querySelectorAll('#SettingsNotices p').length === 1)
      const text = await app.execute<string>('return document.querySelector("#SettingsNotices p").textContent')
      expect(text).toContain(`Die alte Datei liegt unter ${home}/daten-\uFFFD/de.tarnwald.kelvo.quendal/${kept[0]}.`)
      expect(text).toContain('Lesezeichen 0, Einträge im Verlauf 0.')
    } finally {
      await app.quit()
      rmSync(home, { recursive: true, force: true })
    }
  })

  it('moves a folder in place of the copy of the resource database aside and comes up', async () => {
    const home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    mkdirSync(join(dataFolder(home), 'default.sqlite', 'inside'), { recursive: true })
    const app = await startFrame({ home })
    try {
      const kept = readdirSync(dataFolder(home)).filter((name) => name.startsWith('default.sqlite.corrupt-'))
      expect(kept).toHaveLength(1)
      expect(readdirSync(join(dataFolder(home), kept[0]))).toEqual(['inside'])
      expect(statSync(join(dataFolder(home), 'default.sqlite')).isFile()).toBe(true)
      expect(await app.execute<number>('return document.querySelectorAll("#SettingsNotices p").length')).toBe(0)
    } finally {
      await app.quit()
      rmSync(home, { recursive: true, force: true })
    }
  })
})

describe('start-up on a data folder of another user', () => {
  it('stays on the splash page, which names the folder and what to do, and writes nothing there', async () => {
    const home = mkdtempSync(join(tmpdir(), 'quendal-e2e-'))
    const data = join(home, 'data', 'de.tarnwald.kelvo.quendal')
    mkdirSync(data, { recursive: true })
    chownSync(data, 65534, 65534) // "nobody": the tests run as root, who owns its own folders
    const app = await startApp({ home })
    try {
      await app.waitFor('document.getElementById("splashState")?.dataset.state === "failed"', 30_000)
      const items = await app.execute<string[]>('return [...document.querySelectorAll("#splashState li")].map((li) => li.textContent.trim())')
      expect(items[0]).toBe(`The app data directory should exist.: the data folder ${data} belongs to another user (uid 65534), who could read and replace your bookmarks and settings there`)
      expect(items[1]).toBe('Remove that folder if it is not yours, or set XDG_DATA_HOME to a folder of your own, then start Quendal again')
      expect(readdirSync(data)).toEqual([])
      await settledScreenshot(app, 'splash-foreign-data-folder')
    } finally {
      await app.quit()
    }
  })
})

describe('a reset refused because another program holds the user database', () => {
  it('keeps the dialog open, says that nothing was reset, why and what to do, and keeps the data', async () => {
    const app = await startFrame()
    const file = join(app.home, 'data', 'de.tarnwald.kelvo.quendal', 'quendal.sqlite')
    const other = new Database(file)
    try {
      other.exec('BEGIN EXCLUSIVE')
      // By keys, as a keyboard user: the card's button, then from "Abbrechen" on to the confirmation.
      await app.execute(`[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'Zurücksetzen').focus()`)
      await app.keys(['Enter'])
      await app.waitFor(() => document.activeElement?.textContent?.trim() === 'Abbrechen')
      await app.keys(['Tab'])
      expect(await app.execute<string>('return document.activeElement.textContent.trim()')).toBe('Zurücksetzen und stoppen')
      await app.keys(['Enter'])
      // The engine waits out its busy timeout first.
      await app.waitFor(() => !!document.getElementById('reset-failure'), 20_000)
      const alert = await app.execute<string>('return document.getElementById("reset-failure").innerText')
      expect(alert).toContain('Die Nutzerdaten wurden nicht zurückgesetzt; es ist nichts verloren.')
      expect(alert).toContain('Ein anderes Programm verwendet die Datenbank der Nutzerdaten')
      expect(alert).toContain(`Cannot reset ${file}: database is locked`)
      expect(await app.execute<string>('return document.activeElement.id')).toBe('reset-failure')
      expect(await app.execute<boolean>('return !!document.querySelector("[role=dialog]")')).toBe(true)
      await settledScreenshot(app, 'reset-refused')
    } finally {
      other.exec('ROLLBACK')
      other.close()
      await app.quit()
    }
    const user = new Database(file, { readonly: true })
    try {
      expect(user.pragma('user_version', { simple: true })).toBe(4321)
    } finally {
      user.close()
    }
  })
})
