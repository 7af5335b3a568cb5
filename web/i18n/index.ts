import { createI18n, useI18n, type LocaleMessages } from 'vue-i18n'
import de from '../locales/de-DE.yml'
import { chooseLocale, LOCALE_STORAGE_KEY, type LocaleCode } from './localeChoice'
import { preferredLanguages } from '../shell/core'

// German is built in; English is loaded only when it is chosen. The English
// catalogue is partial: a message it lacks is shown in German, never as its key.
type Messages = LocaleMessages<Record<string, never>>[string]

/** The language the frame's own texts are written in, and the one every missing message falls back to. */
export const FRAME_LANG = 'de'

/** A text as shown and the language it is written in, for the `lang` of the element that shows it. */
export interface Shown {
  text: string
  lang: string
}

/**
 * A catalogue's member `wordsIn` names its messages that are written in another language than
 * its own (German words the English catalogue keeps): key and language. It is no message.
 */
type Catalogue = Record<string, unknown> & { wordsIn?: Record<string, string> }
const wordsIn: Partial<Record<LocaleCode, Record<string, string>>> = {}
function messagesOf(code: LocaleCode, catalogue: Catalogue): Messages {
  const { wordsIn: own, ...messages } = catalogue
  wordsIn[code] = own ?? {}
  return messages as Messages
}

export const i18n = createI18n<false>({
  legacy: false,
  locale: FRAME_LANG,
  fallbackLocale: FRAME_LANG,
  missingWarn: false,
  fallbackWarn: false,
  messages: { de: messagesOf('de', de) },
})

/**
 * The one way the interface reads the catalogue: `t` and the language of the text it gives, the
 * words' own where the catalogue names it, else the locale's when its catalogue holds the key,
 * else the fallback's. An element showing a catalogue text, or naming itself by one, carries that
 * language as `lang` (`message` gives both at once for texts handed on), so a screen reader reads an
 * English text in an English voice and a German one in a German voice.
 */
export function useCatalogue() {
  const { t, te, locale } = useI18n()
  const langOf = (key: string): string => {
    const code = locale.value as LocaleCode
    return te(key, code) ? (wordsIn[code]?.[key] ?? code) : FRAME_LANG
  }
  const message = (key: string, params: Record<string, unknown> = {}): Shown => ({ text: t(key, params), lang: langOf(key) })
  /** An entry's label (a law's abbreviation, German like the law), else the display name of its page. */
  const entryName = (label: string | undefined, name: string): Shown => (label ? { text: label, lang: FRAME_LANG } : message(name))
  return { t, langOf, message, entryName }
}

const loaders: Record<LocaleCode, () => Promise<Catalogue>> = {
  de: async () => de,
  en: async () => (await import('../locales/en-US.yml')).default,
}

export async function setLocale(code: LocaleCode): Promise<void> {
  if (!i18n.global.availableLocales.includes(code)) {
    i18n.global.setLocaleMessage(code, messagesOf(code, await loaders[code]()))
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
  const code = chooseLocale(readStored(), preferredLanguages())
  await setLocale(code)
  try {
    sessionStorage.setItem(LOCALE_STORAGE_KEY, code)
  } catch {
    // storage unavailable: the choice is simply made again next time
  }
  return code
}
