import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { VueWrapper } from '@vue/test-utils'
import { FakeTransport } from '@/test/fakeTransport'
import { useHotkeyStore } from '@/stores/hotkeyStore'
import LandingReset from '../reset/LandingReset.vue'
import { buttonByText, dialog, mountCard, settle } from './mountCard'

let fake: FakeTransport
let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  fake = new FakeTransport({ reset: () => true }).install()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

async function openDialog() {
  wrapper = await mountCard(LandingReset)
  const opener = buttonByText('Zurücksetzen', wrapper.element.parentElement!)
  opener.focus()
  opener.click()
  await settle()
  expect(dialog()).not.toBeNull()
  return opener
}

const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', { bubbles: true, ...init })

describe('reset card', () => {
  // The reset deletes history and bookmarks only: the card must not promise more.
  it('says what the reset deletes and what it keeps', async () => {
    wrapper = await mountCard(LandingReset)
    const text = wrapper.text()
    expect(text).toContain('Lesezeichen und Historie beim nächsten Start gelöscht')
    expect(text).toContain('Einstellungen und Tastenkürzel bleiben erhalten')
    expect(text).not.toContain('alle gespeicherten Einstellungen')
  })

  it('opens the confirmation with the focus on "Abbrechen"', async () => {
    await openDialog()
    expect(document.activeElement?.textContent?.trim()).toBe('Abbrechen')
    expect(dialog()!.textContent).toContain('Anwendung zurücksetzen')
    const confirm = buttonByText('Zurücksetzen und stoppen', dialog()!)
    const description = document.getElementById(confirm.getAttribute('aria-describedby')!)
    expect(description?.textContent).toBe('Zurücksetzen und Anwendung stoppen')
  })

  it.each([
    ['Escape', () => document.activeElement!.dispatchEvent(key({ key: 'Escape' }))],
    ['Ctrl+Escape', () => useHotkeyStore().dispatch(key({ key: 'Escape', ctrlKey: true }))],
    ['Cmd+Escape', () => useHotkeyStore().dispatch(key({ key: 'Escape', metaKey: true }))],
    ['Abbrechen', () => buttonByText('Abbrechen', dialog()!).click()],
  ])('closes on %s and gives the focus back to its button', async (_, close) => {
    const opener = await openDialog()
    close()
    await settle()
    expect(dialog()).toBeNull()
    expect(document.activeElement).toBe(opener)
    expect(fake.callsOf('reset')).toHaveLength(0)
  })

  it('confirming calls reset with no arguments and closes the dialog', async () => {
    const opener = await openDialog()
    buttonByText('Zurücksetzen und stoppen', dialog()!).click()
    await settle()
    expect(fake.callsOf('reset')).toEqual([{}])
    expect(dialog()).toBeNull()
    expect(document.activeElement).toBe(opener)
  })

  // The refusal loses nothing, but the user must learn that the data are still there, and why.
  it.each([
    ['a lock', 'Cannot reset /d/quendal.sqlite: database is locked. Nothing was changed. Another program is using the file: close it, then reset again.',
      /Ein anderes Programm verwendet die Datenbank/],
    ['another failure', 'unable to open database file', /Prüfen Sie, ob Sie in den Datenordner schreiben dürfen/],
  ])('a reset refused for %s keeps the dialog open and says why, with the focus on it', async (_, reason, advice) => {
    fake.handlers.reset = () => { throw new Error(reason) }
    await openDialog()
    buttonByText('Zurücksetzen und stoppen', dialog()!).click()
    await settle()
    const alert = dialog()!.querySelector<HTMLElement>('[role="alert"]')!
    expect(alert.textContent).toContain('Die Nutzerdaten wurden nicht zurückgesetzt; es ist nichts verloren.')
    expect(alert.textContent).toMatch(advice)
    expect(alert.textContent).toContain(reason)
    expect(document.activeElement).toBe(alert)
    buttonByText('Abbrechen', dialog()!).click()
    await settle()
    buttonByText('Zurücksetzen', wrapper!.element.parentElement!).click()
    await settle()
    expect(dialog()!.querySelector('[role="alert"]')).toBeNull()
  })

  it('holds HideResetModal only while mounted', async () => {
    wrapper = await mountCard(LandingReset)
    const store = useHotkeyStore()
    expect(store.hotkeyDict.has('HideResetModal')).toBe(true)
    wrapper.unmount()
    wrapper = undefined
    expect(store.hotkeyDict.has('HideResetModal')).toBe(false)
  })
})
