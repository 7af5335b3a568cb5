import { createI18n, useI18n, type LocaleMessages } from 'vue-i18n'
import de from '../locales/de-DE.yml'
import { chooseLocale, LOCALE_STORAGE_KEY, type LocaleCode } from './localeChoice'

// German is built in; English is loaded only when it is chosen. The English
// catalogue is partial: a message it lacks is shown in German, never as its key.
type Messages = LocaleMessages<Record<string, never>>[string]

/** The language the frame's own texts are written in, and the one every missing message falls back to. */
export const FRAME_LANG = 'de'

export const i18n = createI18n<false>({
  legacy: false,
  locale: FRAME_LANG,
  fallbackLocale: FRAME_LANG,
  missingWarn: false,
  fallbackWarn: false,
  messages: { de: de as Messages },
})

/**
 * `t` and the language of the text it gives: the locale's own when its catalogue holds the key,
 * else the fallback's. An element showing a catalogue text carries it as `lang`, so a screen
 * reader reads an English text in an English voice and a fallback in a German one.
 */
export function useCatalogue() {
  const { t, te, locale } = useI18n()
  const langOf = (key: string) => (te(key, locale.value) ? locale.value : FRAME_LANG)
  /** An entry's label (a law's abbreviation, German like the law), else the display name of its page. */
  const entryName = (label: string | undefined, name: string) =>
    label ? { text: label, lang: FRAME_LANG } : { text: t(name), lang: langOf(name) }
  return { t, langOf, entryName }
}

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
