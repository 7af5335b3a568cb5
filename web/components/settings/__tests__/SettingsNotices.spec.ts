import { beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import SettingsNotices from '../SettingsNotices.vue'
import { watchFileResets } from '@/layouts/frameFiles'
import { FakeTransport } from '@/test/fakeTransport'
import { plugins } from '@/test/mountHelpers'

let fake: FakeTransport
beforeEach(() => {
  fake = new FakeTransport().install()
})

describe('settings notices', () => {
  it('tell once in an alert which file was reset and where the old one lies, until closed', async () => {
    const base = plugins()
    watchFileResets()
    watchFileResets()
    const wrapper = mount(SettingsNotices, { global: base.global, attachTo: document.body })
    const alert = wrapper.get('[role="alert"]')
    expect(alert.text()).toBe('')
    fake.emit('store://recovered', { path: 'hotkeys.json', keptAs: '/d/hotkeys.json.corrupt-20261216T183000Z' })
    fake.emit('store://recovered', { path: 'other.json', keptAs: '/d/other.json.corrupt-20261216T183000Z' })
    await flushPromises()
    expect(alert.findAll('p')).toHaveLength(1)
    expect(alert.text()).toBe(
      'Die Kurzbefehle konnten nicht gelesen werden und wurden auf die Standardwerte zurückgesetzt. ' +
        'Die alte Datei liegt unter /d/hotkeys.json.corrupt-20261216T183000Z.',
    )
    fake.emit('store://recovered', { path: 'settings.json', keptAs: '/d/settings.json.corrupt-20261216T183000Z' })
    await flushPromises()
    expect(alert.findAll('p')).toHaveLength(2)
    await alert.get('button[aria-label="Hinweis schliessen"]').trigger('click')
    expect(alert.findAll('p')).toHaveLength(1)
    expect(alert.text()).toContain('Die Einstellungen konnten nicht gelesen werden')
    wrapper.unmount()
  })
})
