import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { SETTINGS_FILE, useSettingStore } from '../settingStore'
import { useHotkeyStore } from '../hotkeyStore'
import { HOTKEY_FILE } from '../hotkeyDefinitions'
import { useNoticeStore } from '../noticeStore'
import { FakeTransport } from '../../test/fakeTransport'

let fake: FakeTransport
let failing = true
let failed = 0
beforeEach(() => {
  setActivePinia(createPinia())
  fake = new FakeTransport().install()
  failing = true
  failed = 0
  const original = fake.invoke.bind(fake)
  fake.invoke = async (cmd, args) => {
    if (cmd === 'plugin:store|save' && failing && ++failed) throw 'cannot write /d/x.tmp-1: No space left on device'
    return original(cmd, args)
  }
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

describe('a failed save', () => {
  it.each([
    { file: SETTINGS_FILE, topic: 'settings', change: () => useSettingStore().set('paginationLimit', '100') },
    { file: HOTKEY_FILE, topic: 'hotkeys', change: () => useHotkeyStore().changeHotkey('LawTextListFocus', 'j') },
  ])('of $file is shown once, however often it fails, and goes when a save works', async ({ file, topic, change }) => {
    const notices = useNoticeStore()
    change()
    change()
    await vi.waitFor(() => expect(failed).toBe(2))
    await vi.waitFor(() =>
      expect(notices.notices).toEqual([
        {
          id: `save:${topic}`,
          key: `notices.saveFailed.${topic}`,
          params: { reason: 'cannot write /d/x.tmp-1: No space left on device' },
        },
      ]),
    )
    failing = false
    change()
    await vi.waitFor(() => expect(fake.saved[file]).toBeDefined())
    await vi.waitFor(() => expect(notices.notices).toEqual([]))
  })
})
