import { defineStore } from 'pinia'
import { Store } from '../shell/store'
import { queueWrite } from './fileWrites'
import { useNoticeStore } from './noticeStore'

export type SettingValue = boolean | string

export const SETTINGS_FILE = 'settings.json'

export const useSettingStore = defineStore('setting', {
  state: () => ({
    settings: {} as Record<string, SettingValue>,
  }),
  actions: {
    /** Reads the file; an unreadable file leaves the defaults in force. */
    async init() {
      try {
        const file = await Store.load(SETTINGS_FILE)
        const entries = await file.entries<SettingValue | null>()
        const next: Record<string, SettingValue> = {}
        for (const [key, value] of entries) next[key] = value === null ? false : value
        this.settings = next
      } catch (e) {
        console.error(`${SETTINGS_FILE} could not be read: ${String(e)}`)
      }
    },
    get<T extends SettingValue>(key: string, fallback: T | false = false): T {
      return (key in this.settings ? this.settings[key] : fallback) as T
    },
    /** The value holds at once; writing the file is not awaited, a failed write is shown. */
    set(key: string, value: SettingValue) {
      this.settings = { ...this.settings, [key]: value }
      const notices = useNoticeStore()
      queueWrite(SETTINGS_FILE, async () => {
        const file = await Store.load(SETTINGS_FILE)
        await file.set(key, value)
        await file.save()
      }).then(
        () => notices.saved('settings'),
        (e) => {
          console.error(`${SETTINGS_FILE} could not be written: ${String(e)}`)
          notices.saveFailed('settings', String(e))
        },
      )
    },
  },
})
