import { defineStore } from 'pinia'
import { markRaw } from 'vue'
import { Store } from '../shell/store'
import { queueWrite } from './fileWrites'
import { useNoticeStore } from './noticeStore'
import {
  builtInHotkeys,
  HOTKEY_FILE,
  keysFromInput,
  matchesHotkey,
  normaliseDefinition,
  type HotkeyDefinition,
} from './hotkeyDefinitions'

export type { HotkeyDefinition }
export type HotkeyAction = (event: KeyboardEvent) => void

const UNKNOWN = 'Please provide the default hotkey definition first'

export const useHotkeyStore = defineStore('hotkey', {
  state: () => ({
    availableHotkeys: builtInHotkeys(),
    /** Registered actions, wrapped with the matching rule; a Map keeps registration order. */
    hotkeyDict: markRaw(new Map<string, HotkeyAction>()),
  }),
  actions: {
    /** Completes the file with the built-in names, saves it, then reads it. */
    async preparePersistentHotkeys() {
      try {
        const file = await Store.load(HOTKEY_FILE)
        const builtIn = builtInHotkeys()
        const present = new Set(await file.keys())
        // Sent together, so the frame waits for one answer rather than one per name (a first start
        // adds them all); they are still written in this order.
        const missing = Object.keys(builtIn).filter((name) => !present.has(name))
        await Promise.all(missing.map((name) => file.set(name, builtIn[name])))
        await file.save()
        await this.loadPersistentHotkeys(file)
      } catch (e) {
        console.error(`${HOTKEY_FILE} could not be read: ${String(e)}`)
      }
    },
    async loadPersistentHotkeys(file?: Store) {
      const store = file ?? (await Store.load(HOTKEY_FILE))
      const entries = await store.entries<unknown>()
      const builtIn = builtInHotkeys()
      for (const [name, value] of entries) {
        const definition = normaliseDefinition(value, builtIn[name])
        if (definition) this.availableHotkeys[name] = definition
      }
    },
    registerHotkey(name: string, action: HotkeyAction) {
      if (!(name in this.availableHotkeys)) {
        console.error(UNKNOWN)
        return
      }
      if (this.hotkeyDict.has(name)) return
      this.hotkeyDict.set(name, (event) => {
        const definition = this.availableHotkeys[name]
        if (definition && matchesHotkey(definition, event)) action(event)
      })
    },
    unregisterHotkey(name: string) {
      this.hotkeyDict.delete(name)
    },
    /** Every registered action in registration order sees the key press. */
    dispatch(event: KeyboardEvent) {
      for (const action of [...this.hotkeyDict.values()]) action(event)
    },
    changeHotkey(name: string, text: string) {
      const definition = this.availableHotkeys[name]
      if (!definition) {
        console.error(UNKNOWN)
        return
      }
      this.availableHotkeys[name] = { ...definition, keys: keysFromInput(text) }
      const snapshot: Record<string, HotkeyDefinition> = JSON.parse(JSON.stringify(this.availableHotkeys))
      const notices = useNoticeStore()
      queueWrite(HOTKEY_FILE, async () => {
        const file = await Store.load(HOTKEY_FILE)
        for (const [key, value] of Object.entries(snapshot)) await file.set(key, value)
        await file.save()
      }).then(
        () => notices.saved('hotkeys'),
        (e) => {
          console.error(`${HOTKEY_FILE} could not be written: ${String(e)}`)
          notices.saveFailed('hotkeys', String(e))
        },
      )
    },
  },
})
