export type LocaleCode = 'de' | 'en'

export interface LocaleInfo {
  code: LocaleCode
  name: string
  iso: string
}

export const LOCALES: LocaleInfo[] = [
  { code: 'de', name: 'Deutsch', iso: 'de-DE' },
  { code: 'en', name: 'English', iso: 'en-US' },
]

export const DEFAULT_LOCALE: LocaleCode = 'de'

/** The key under which the choice is kept for the run (the webview refuses cookies on our scheme). */
export const LOCALE_STORAGE_KEY = 'i18n_cookie'

const isLocale = (value: unknown): value is LocaleCode => value === 'de' || value === 'en'

/**
 * A stored choice wins; else the first preferred language whose primary
 * subtag we have; else German.
 */
export function chooseLocale(stored: string | null | undefined, preferred: readonly string[]): LocaleCode {
  if (isLocale(stored)) return stored
  for (const tag of preferred) {
    const primary = tag.split('-')[0].toLowerCase()
    if (isLocale(primary)) return primary
  }
  return DEFAULT_LOCALE
}
