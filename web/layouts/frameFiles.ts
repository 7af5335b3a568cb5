import type { Router } from 'vue-router'
import { SETTINGS_FILE, useSettingStore } from '../stores/settingStore'
import { useHotkeyStore } from '../stores/hotkeyStore'
import { HOTKEY_FILE } from '../stores/hotkeyDefinitions'
import { useNoticeStore, type NoticeTopic } from '../stores/noticeStore'
import { currentTransport } from '../shell/core'
import { listen } from '../shell/event'
import { headStart } from '../utils/headStart'
import { firstCheck } from '../components/landing/update/updateCheck'

/**
 * The files the frame reads before it shows: the settings, then the shortcut definitions, so that
 * every shortcut registration sees the definitions from the file. Neither needs the core.
 */
export const frameFiles = headStart(async () => {
  watchFileResets()
  await useSettingStore().init()
  await useHotkeyStore().preparePersistentHotkeys()
})

const topics: Record<string, NoticeTopic> = { [SETTINGS_FILE]: 'settings', [HOTKEY_FILE]: 'hotkeys' }
let watched: unknown = null

/**
 * The native side keeps a settings or shortcut file it cannot read aside and starts the store empty:
 * the user is told once, with the place of the old file. Listened to before the files are read.
 */
export function watchFileResets(): void {
  // The bridge's wrapper is made afresh at every call; the bridge itself stays.
  let channel: unknown
  try {
    channel = (typeof window !== 'undefined' && window.__QUENDAL_IPC__) || currentTransport()
  } catch {
    return // no native side: no file to hear about (the reads below say so on the console)
  }
  if (watched === channel) return
  watched = channel
  void listen<{ path: string; keptAs: string }>('store://recovered', ({ payload }) => {
    const topic = topics[payload.path]
    if (topic) useNoticeStore().fileReset(topic, payload.keptAs)
  })
}

/**
 * While the splash page waits for the core: loads the frame's and the start page's code, reads the
 * frame's files and asks for an update, so that "initDone" finds them ready.
 */
export function prepareFrame(router: Router): void {
  void import('./default.vue')
  const start = router.getRoutes().find((r) => r.name === 'index')?.components?.default
  if (typeof start === 'function') void (start as () => Promise<unknown>)()
  frameFiles.start()
  firstCheck.start()
}
