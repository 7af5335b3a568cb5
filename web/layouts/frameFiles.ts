import type { Router } from 'vue-router'
import { useSettingStore } from '../stores/settingStore'
import { useHotkeyStore } from '../stores/hotkeyStore'
import { headStart } from '../utils/headStart'
import { firstCheck } from '../components/landing/update/updateCheck'

/**
 * The files the frame reads before it shows: the settings, then the shortcut definitions, so that
 * every shortcut registration sees the definitions from the file. Neither needs the core.
 */
export const frameFiles = headStart(async () => {
  await useSettingStore().init()
  await useHotkeyStore().preparePersistentHotkeys()
})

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
