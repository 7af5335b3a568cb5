import { afterAll, describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import de from '../../locales/de-DE.yml'
import en from '../../locales/en-US.yml'
import { i18n, setLocale, useCatalogue } from '..'

/** Every dotted key of a catalogue tree with its message. */
function messages(tree: object, prefix = ''): [string, string][] {
  return Object.entries(tree).flatMap(([k, v]) =>
    typeof v === 'string' ? [[prefix + k, v] as [string, string]] : messages(v as object, `${prefix}${k}.`),
  )
}

describe('message catalogue', () => {
  afterAll(() => setLocale('de'))

  it('in English, a message the English catalogue lacks is shown in German, never as its key', async () => {
    await setLocale('en')
    const english = new Map(messages(en))
    // A named placeholder is given its own name back, so the message compares with its text.
    const named = (text: string) => Object.fromEntries([...text.matchAll(/\{(\w+)\}/g)].map(([whole, name]) => [name, whole]))
    const shown = messages(de).map(([key, german]) => [key, i18n.global.t(key, named(german))])
    expect(shown).toEqual(messages(de).map(([key, german]) => [key, english.get(key) ?? german]))
    expect(i18n.global.t('historyPage.today')).toBe('Heute')
    expect(i18n.global.t('indexPage.welcome.title')).toBe('Wilkommen bei der Quendalia')
  })

  it('marks each text with the language it is written in: the locale where it has the message, else German', async () => {
    const cases: [string, string | undefined, string, string, string][] = [
      // locale, entry label, page name: text and language shown
      ['en', undefined, 'lawScope-germany', 'German Laws', 'en'],
      ['en', undefined, 'history', 'Chronik', 'de'],
      ['en', 'BGB', 'law-id', 'BGB', 'de'],
      // German words the English catalogue keeps
      ['en', undefined, 'index', 'Startseite', 'de'],
      ['en', undefined, 'lawOverview', 'Gesetzesübersicht', 'de'],
      ['de', undefined, 'lawScope-germany', 'Deutsche Gesetze', 'de'],
    ]
    for (const [locale, label, name, text, lang] of cases) {
      await setLocale(locale as 'de' | 'en')
      const Shown = defineComponent(() => {
        const { entryName } = useCatalogue()
        return () => h('a', { lang: entryName(label, name).lang }, entryName(label, name).text)
      })
      const a = mount(Shown, { global: { plugins: [i18n] } }).get('a')
      expect([locale, name, a.text(), a.attributes('lang')]).toEqual([locale, name, text, lang])
    }
    // the list of those words is no message of its own
    expect(i18n.global.te('wordsIn', 'en')).toBe(false)
  })

  it('every page a visit can be recorded for has a display name', () => {
    const names = new Set(messages(de).map(([key]) => key))
    const pages = Object.keys(import.meta.glob('../../pages/**/*.vue'))
      .map((f) => f.replace('../../pages/', '').replace(/\.vue$/, ''))
      .filter((f) => f !== 'splashscreen')
      .map((f) => (f === 'index' ? 'index' : f.replace(/[[\]]/g, '').replace(/\//g, '-')))
    expect(pages.filter((p) => !names.has(p))).toEqual([])
  })
})
