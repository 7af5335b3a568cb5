import { computed, ref } from 'vue'

export type ColorPreference = 'system' | 'light' | 'dark'
export type ColorMode = 'light' | 'dark'

export const COLOR_MODE_STORAGE_KEY = 'quendal-color-mode'

/** What the system reports: dark, light, or nothing where the query is not supported. */
export type SystemScheme = 'dark' | 'light' | null

export function resolveColorMode(preference: ColorPreference, system: SystemScheme): ColorMode {
  if (preference === 'system') return system ?? 'light'
  return preference
}

function readSystem(): SystemScheme {
  if (typeof window === 'undefined' || !window.matchMedia) return null
  if (window.matchMedia('(prefers-color-scheme: dark)').matches) return 'dark'
  if (window.matchMedia('(prefers-color-scheme: light)').matches) return 'light'
  return null
}

function readPreference(): ColorPreference {
  try {
    const stored = localStorage.getItem(COLOR_MODE_STORAGE_KEY)
    if (stored === 'light' || stored === 'dark' || stored === 'system') return stored
  } catch {
    // no storage: start at "system"
  }
  return 'system'
}

const preference = ref<ColorPreference>('system')
const system = ref<SystemScheme>(null)
const mode = computed(() => {
  const forced = document.documentElement.getAttribute('data-color-mode-forced')
  return forced === 'light' || forced === 'dark' ? forced : resolveColorMode(preference.value, system.value)
})

function applyClass(next: ColorMode) {
  const root = document.documentElement.classList
  root.remove(next === 'dark' ? 'light' : 'dark')
  root.add(next)
}

let started = false

/** Reads the stored preference and follows the system's scheme while the preference is "system". */
export function startColorMode(): void {
  if (started) return
  started = true
  preference.value = readPreference()
  system.value = readSystem()
  applyClass(mode.value)
  const media = window.matchMedia?.('(prefers-color-scheme: dark)')
  media?.addEventListener?.('change', () => {
    system.value = readSystem()
    applyClass(mode.value)
  })
}

export function useColorMode() {
  return {
    preference: computed(() => preference.value),
    value: mode,
    setPreference(next: ColorPreference) {
      preference.value = next
      applyClass(mode.value)
      try {
        localStorage.setItem(COLOR_MODE_STORAGE_KEY, next)
      } catch {
        // kept for this page only
      }
    },
  }
}

/** For tests: forget the started state. */
export function resetColorModeForTest(): void {
  started = false
  preference.value = 'system'
  system.value = null
}
