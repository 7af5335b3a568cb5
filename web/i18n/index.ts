import { createI18n, type LocaleMessages } from 'vue-i18n'
import de from '../locales/de-DE.yml'
import { chooseLocale, LOCALE_STORAGE_KEY, type LocaleCode } from './localeChoice'

// German is built in; English is loaded only when it is chosen. The English
// catalogue is partial: a message it lacks is shown in German, never as its key.
type Messages = LocaleMessages<Record<string, never>>[string]

export const i18n = createI18n<false>({
  legacy: false,
  locale: 'de',
  fallbackLocale: 'de',
  missingWarn: false,
  fallbackWarn: false,
  messages: { de: de as Messages },
})

const loaders: Record<LocaleCode, () => Promise<Record<string, unknown>>> = {
  de: async () => de,
  en: async () => (await import('../locales/en-US.yml')).default,
}

export async function setLocale(code: LocaleCode): Promise<void> {
  if (!i18n.global.availableLocales.includes(code)) {
    i18n.global.setLocaleMessage(code, (await loaders[code]()) as Messages)
  }
  i18n.global.locale.value = code
}

function readStored(): string | null {
  try {
    return sessionStorage.getItem(LOCALE_STORAGE_KEY)
  } catch {
    return null
  }
}

/** Picks the locale once at start and keeps the choice for the run in page storage. */
export async function applyLocaleChoice(): Promise<LocaleCode> {
  const code = chooseLocale(readStored(), navigator.languages ?? [navigator.language])
  await setLocale(code)
  try {
    sessionStorage.setItem(LOCALE_STORAGE_KEY, code)
  } catch {
    // storage unavailable: the choice is simply made again next time
  }
  return code
}
