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

const status = () => wrapper!.text().match(/Status: (Update verfügbar|kein Update)/)?.[1]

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

  it('reports a failed check and shows "kein Update"', async () => {
    fake.handlers['plugin:updater|check'] = () => { throw new Error('Could not fetch a valid release JSON from the remote') }
    wrapper = await mountCard(LandingUpdate)
    expect(status()).toBe('kein Update')
    expect(dialog()).toBeNull()
    expect(reportHandled).toHaveBeenCalledOnce()
    expect(console.error).toHaveBeenCalled()
  })

  it('stops waiting for a check that never answers', async () => {
    vi.useFakeTimers()
    fake.handlers['plugin:updater|check'] = () => new Promise(() => {})
    const mounting = mountCard(LandingUpdate)
    await vi.advanceTimersByTimeAsync(SETUP_WAIT_MS + 10)
    vi.useRealTimers()
    wrapper = await mounting
    expect(status()).toBe('kein Update')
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
    send({ event: 'Progress', data: { chunkLength: 101 } })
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
    expect(update.disabled).toBe(true)
    update.click()
    await settle()
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(1)
    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    expect(dialog()).toBeNull()
  })

  // A failure after the bar reached 100 % must not look like a finished update.
  it.each([
    ['the signature check', 'signature verification failed', true],
    ['the download', 'Download request failed with status: 404', false],
    ['the fresh check', 'Could not fetch a valid release JSON from the remote', false],
  ])('shows in the dialog that the update failed in %s, with the reason', async (step, reason, afterDownload) => {
    wrapper = await mountCard(LandingUpdate)
    if (step === 'the fresh check') fake.handlers['plugin:updater|check'] = () => { throw new Error(reason) }
    else fake.handlers['plugin:updater|download_and_install'] = () => new Promise((_, reject) => { failInstall = () => reject(new Error(reason)) })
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
    expect(alert?.textContent?.trim()).toBe(`Das Update ist fehlgeschlagen: ${reason}`)
    expect(document.activeElement).toBe(alert)
    expect(document.querySelector('[role="progressbar"]')).toBeNull()
    expect(fake.callsOf('plugin:process|restart')).toHaveLength(0)
    expect(reportHandled).toHaveBeenCalled()
    // The user may try again.
    expect(buttonByText('Update', dialog()!).disabled).toBe(false)
  })

  it('says that the system\'s package manager updates a program the user cannot replace, and downloads nothing', async () => {
    fake.handlers['plugin:updater|check'] = () => ({ ...release, installable: false })
    wrapper = await mountCard(LandingUpdate)
    const note = 'Diese Installation wird über die Paketverwaltung des Systems aktualisiert.'
    expect(wrapper.text()).toContain(note)
    expect(dialog()?.textContent).toContain(note)
    expect(dialog()?.textContent).toContain('Neue Version ist: 0.3.0')
    expect([...dialog()!.querySelectorAll('button')].map((b) => b.textContent?.trim())).toEqual(['Abbrechen'])
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(0)
  })

  it('does nothing when the fresh check finds no update', async () => {
    wrapper = await mountCard(LandingUpdate)
    fake.handlers['plugin:updater|check'] = () => null
    buttonByText('Update', dialog()!).click()
    await settle()
    expect(fake.callsOf('plugin:updater|download_and_install')).toHaveLength(0)
    expect(dialog()).not.toBeNull()
  })
})
