import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import LandingUpdate from '../update/LandingUpdate.vue'
import { SETUP_WAIT_MS, firstCheck } from '../update/updateCheck'
import { buttonByText, dialog, mountCard, settle } from './mountCard'

vi.mock('@/plugins/crashReporting', () => ({ reportHandled: vi.fn() }))
const { reportHandled } = await import('@/plugins/crashReporting')

const release = { rid: 7, currentVersion: '0.2.22', version: '0.3.0', date: '2026-12-01', body: 'Neue Tabellen' }

let fake: FakeTransport
let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.mocked(reportHandled).mockClear()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  fake = new FakeTransport({
    'plugin:app|version': () => '0.2.22',
    'plugin:app|shell_version': () => '1.4.0',
    'plugin:updater|check': () => null,
    'plugin:process|restart': () => null,
  }).install()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
})

const status = () => wrapper!.text().match(/Status: (Update verfügbar|kein Update-Dienst|kein Update|Suche läuft …|Suche fehlgeschlagen)/)?.[1]
const failing = (kind: string, message: string) => () => { throw { kind, message } }

describe('update card', () => {
  // First in the file: the check begun on the splash page is there once per run.
  it('shows the outcome of the check begun while the core started, then checks afresh on its button', async () => {
    let checks = 0
    fake.handlers['plugin:updater|check'] = () => (++checks === 1 ? release : null)
    firstCheck.start()
    wrapper = await mountCard(LandingUpdate)
    expect(fake.callsOf('plugin:updater|check')).toHaveLength(1)
    expect(status()).toBe('Update verfügbar')
    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    buttonByText('Suche nach Update', wrapper.element.parentElement!).click()
    await settle()
    expect(fake.callsOf('plugin:updater|check')).toHaveLength(2)
    expect(status()).toBe('kein Update')
  })

  it('shows the versions and "kein Update" without a dialog when there is none', async () => {
    wrapper = await mountCard(LandingUpdate)
    expect(wrapper.text()).toContain('Aktuelle Version ist: 0.2.22')
    expect(wrapper.text()).toContain('Aktuelle Quendal-Shell Version ist: 1.4.0')
    expect(status()).toBe('kein Update')
    expect(dialog()).toBeNull()
  })

  it('opens the dialog on every check that finds an update', async () => {
    fake.handlers['plugin:updater|check'] = () => release
    wrapper = await mountCard(LandingUpdate)
    expect(status()).toBe('Update verfügbar')
    expect(dialog()?.textContent).toContain('Neue Version ist: 0.3.0')
    expect(dialog()?.textContent).toContain('Beschreibung: Neue Tabellen')
    expect(document.activeElement?.textContent).toContain('Es ist ein neues Update verfügbar')

    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    expect(dialog()).toBeNull()
    buttonByText('Suche nach Update', wrapper.element.parentElement!).click()
    await settle()
    expect(dialog()).not.toBeNull()
    expect(fake.callsOf('plugin:updater|check')).toHaveLength(2)
  })

  // A failed check is no "no update": the card says why, and its button tries again.
  it.each([
    ['invalid-manifest', 'the answer is not a valid release JSON: not JSON', 'keine gültige Versionsbeschreibung'],
    ['http-status', 'the update host answered with HTTP status 404', 'mit einem Fehler beantwortet'],
    ['timeout', 'Timeout was reached', 'nicht rechtzeitig geantwortet'],
    ['unknown', 'the native bridge is gone', 'Unbekannter Fehler'],
  ])('reports a check that failed with %s and says why', async (kind, message, reason) => {
    fake.handlers['plugin:updater|check'] = failing(kind, message)
    wrapper = await mountCard(LandingUpdate)
    expect(status()).toBe('Suche fehlgeschlagen')
    const shown = wrapper.find('#update-check-failure').text()
    expect(shown).toContain(reason)
    expect(shown).toContain(`(Technische Angabe: ${message})`)
    expect(shown).toContain('erneut versuchen')
    expect(dialog()).toBeNull()
    expect(reportHandled).toHaveBeenCalledOnce()
    expect(console.error).toHaveBeenCalled()
    fake.handlers['plugin:updater|check'] = () => null
    buttonByText('Suche nach Update', wrapper.element.parentElement!).click()
    await settle()
    expect(status()).toBe('kein Update')
    expect(wrapper.find('#update-check-failure').exists()).toBe(false)
  })

  it('says that a build without an update address has no update service, and reports nothing', async () => {
    fake.handlers['plugin:updater|check'] = failing('no-service', 'this build has no update address, only the placeholder https://updates.quendal.invalid/versions.json')
    wrapper = await mountCard(LandingUpdate)
    expect(status()).toBe('kein Update-Dienst')
    expect(wrapper.text()).toContain('ohne Update-Dienst gebaut und sucht nicht nach Updates')
    expect(wrapper.text()).not.toMatch(/fehlgeschlagen|Internetverbindung/)
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual([])
    expect(reportHandled).not.toHaveBeenCalled()
    expect(console.error).not.toHaveBeenCalled()
  })

  // Someone typing or reading when the answer comes keeps the focus; the dialog waits for their step.
  it('announces an offer that comes after the page was shown, without opening the dialog', async () => {
    vi.useFakeTimers()
    let answer: (value: unknown) => void = () => {}
    fake.handlers['plugin:updater|check'] = () => new Promise((resolve) => { answer = resolve })
    const mounting = mountCard(LandingUpdate)
    await vi.advanceTimersByTimeAsync(SETUP_WAIT_MS + 10)
    vi.useRealTimers()
    wrapper = await mounting
    const field = document.createElement('textarea')
    document.body.append(field)
    field.focus()
    answer(release)
    await settle()
    expect(dialog()).toBeNull()
    expect(document.activeElement).toBe(field)
    const live = wrapper.find('[role="status"]')
    expect(live.text()).toContain('Update verfügbar')
    expect(live.text()).toContain('Ein neues Update ist verfügbar. Mit „Update anzeigen“ sehen Sie es sich an.')
    buttonByText('Update anzeigen', wrapper.element.parentElement!).click()
    await settle()
    expect(dialog()?.textContent).toContain('Neue Version ist: 0.3.0')
    expect(dialog()!.contains(document.activeElement)).toBe(true)
    expect(live.text()).not.toContain('Ein neues Update ist verfügbar')
    field.remove()
  })

  it('stops waiting for a check that never answers and says that it still runs', async () => {
    vi.useFakeTimers()
    fake.handlers['plugin:updater|check'] = () => new Promise(() => {})
    const mounting = mountCard(LandingUpdate)
    await vi.advanceTimersByTimeAsync(SETUP_WAIT_MS + 10)
    vi.useRealTimers()
    wrapper = await mounting
    expect(status()).toBe('Suche läuft …')
  })
})

describe('doUpdate', () => {
  let finishInstall: () => void
  let failInstall: (() => void) | undefined
  beforeEach(() => {
    failInstall = undefined
    fake.handlers['plugin:updater|check'] = () => release
    fake.handlers['plugin:updater|download_and_install'] = () => new Promise((resolve) => { finishInstall = () => resolve(null) })
  })
  const send = (payload: object) => fake.emit('updater://progress', payload)

  it('shows the progress in steps of 10, moves the focus to it and restarts once installed', async () => {
    wrapper = await mountCard(LandingUpdate)
    buttonByText('Update', dialog()!).click()
    await settle()
    send({ event: 'Started', data: { contentLength: 1000 } })
    send({ event: 'Progress', data: { chunkLength: 201 } })
    await settle()
    const bar = document.querySelector('[role="progressbar"]')!
    expect(bar.getAttribute('aria-valuenow')).toBe('20')
    expect(document.activeElement?.id).toBe('update-progress-bar')
    expect(dialog()!.textContent).not.toContain('Abbrechen')
    expect(fake.callsOf('plugin:process|restart')).toHaveLength(0)

    send({ event: 'Finished' })
    finishInstall()
    await settle()
    expect(fake.callsOf('plugin:updater|download_and_install')).toEqual([{ rid: 7 }])
    expect(fake.callsOf('plugin:process|restart')).toHaveLength(1)
  })

  it('keeps both buttons while a download announces no length, but starts no second one', async () => {
    wrapper = await mountCard(LandingUpdate)
    buttonByText('Update', dialog()!).click()
    await settle()
    send({ event: 'Started', data: {} })
    send({ event: 'Progress', data: { chunkLength: 500 } })
    await settle()
    expect(document.querySelector('[role="progressbar"]')).toBeNull()
    const update = buttonByText('Update', dialog()!)
    // Marked, not disabled, so that the focus stays on it in the dialog.
    expect(update.getAttribute('aria-disabled')).toBe('true')
    update.focus()
    update.click()
    await settle()
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(1)
    expect(document.activeElement).toBe(update)
    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    expect(dialog()).toBeNull()
  })

  // A failure after the bar reached 100 % must not look like a finished update.
  it.each([
    ['the signature check', 'signature', 'signature verification failed', 'Signatur des Update-Pakets ist ungültig', true],
    ['the download', 'http-status', 'Download request failed with status: 404', 'mit einem Fehler beantwortet', false],
    ['the fresh check', 'unreachable', "Couldn't connect to server", 'nicht erreichbar', false],
    ['the install', 'install', 'cannot write /opt/q/quendal: No space left on device', 'Speicherplatz oder Zugriffsrechte', true],
  ])('shows in the dialog that the update failed in %s, with the reason', async (step, kind, message, reason, afterDownload) => {
    wrapper = await mountCard(LandingUpdate)
    if (step === 'the fresh check') fake.handlers['plugin:updater|check'] = failing(kind, message)
    else fake.handlers['plugin:updater|download_and_install'] = () => new Promise((_, reject) => { failInstall = () => reject({ kind, message }) })
    buttonByText('Update', dialog()!).click()
    await settle()
    if (afterDownload) {
      send({ event: 'Started', data: { contentLength: 1000 } })
      send({ event: 'Progress', data: { chunkLength: 1000 } })
      send({ event: 'Finished' })
      await settle()
      expect(document.querySelector('[role="progressbar"]')?.getAttribute('aria-valuenow')).toBe('100')
    }
    failInstall?.()
    await settle()
    const alert = dialog()!.querySelector('[role="alert"]')
    const text = alert?.textContent?.replace(/\s+/g, ' ').trim()
    expect(text).toMatch(/^Das Update ist fehlgeschlagen: /)
    expect(text).toContain(reason)
    expect(text).toContain(`(Technische Angabe: ${message})`)
    expect(document.activeElement).toBe(alert)
    expect(document.querySelector('[role="progressbar"]')).toBeNull()
    expect(fake.callsOf('plugin:process|restart')).toHaveLength(0)
    expect(reportHandled).toHaveBeenCalled()
    // The user may try again.
    expect(buttonByText('Update', dialog()!).getAttribute('aria-disabled')).toBeNull()

    // Opened again, the dialog starts clean.
    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    fake.handlers['plugin:updater|check'] = () => release
    buttonByText('Suche nach Update', wrapper.element.parentElement!).click()
    await settle()
    expect(dialog()!.querySelector('[role="alert"]')).toBeNull()
    expect(dialog()!.textContent).toContain('Neue Version ist: 0.3.0')
  })

  it('asks what its two buttons answer', async () => {
    wrapper = await mountCard(LandingUpdate)
    expect(dialog()?.textContent).toContain('Es ist ein neues Update verfügbar. Jetzt updaten oder abbrechen?')
    expect([...dialog()!.querySelectorAll('button')].map((b) => b.textContent?.trim())).toEqual(['Update', 'Abbrechen'])
  })

  it.each([
    ['a package of the system owns it', 'system-managed', 'Diese Installation wird über die Paketverwaltung des Systems aktualisiert.'],
    // A copy under /usr/local run by a normal user: nobody's package, and not theirs to replace.
    ['no package owns it and the user may not write it', 'not-writable', 'gehört zu keinem Paket der Paketverwaltung, und Ihr Benutzerkonto darf die Programmdatei nicht ersetzen'],
  ])('says why a program the user cannot replace is not updated here (%s), asks nothing and downloads nothing', async (_, refusal, note) => {
    fake.handlers['plugin:updater|check'] = () => ({ ...release, installable: false, refusal })
    wrapper = await mountCard(LandingUpdate)
    expect(wrapper.text()).toContain(note)
    expect(dialog()?.textContent).toContain(note)
    expect(dialog()?.textContent).toContain('Neue Version ist: 0.3.0')
    expect(dialog()?.textContent).not.toContain('?')
    expect([...dialog()!.querySelectorAll('button')].map((b) => b.textContent?.trim())).toEqual(['Abbrechen'])
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(0)
  })

  it('says that no update is available any more when the fresh check finds none, and keeps the focus in the dialog', async () => {
    wrapper = await mountCard(LandingUpdate)
    fake.handlers['plugin:updater|check'] = () => null
    const update = buttonByText('Update', dialog()!)
    update.focus()
    update.click()
    await settle()
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(0)
    expect(dialog()!.textContent).toContain('Es ist kein Update mehr verfügbar')
    expect(dialog()!.textContent).not.toContain('Neue Version ist')
    expect(document.activeElement?.id).toBe('update-gone')
    expect(dialog()!.contains(document.activeElement)).toBe(true)
    expect(status()).toBe('kein Update')
  })
})
