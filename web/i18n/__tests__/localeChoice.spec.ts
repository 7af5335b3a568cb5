import { afterEach, describe, expect, it } from 'vitest'
import { chooseLocale } from '../localeChoice'
import { applyLocaleChoice, setLocale } from '..'

describe('chooseLocale', () => {
  it.each([
    ['stored en wins over German system', 'en', ['de-DE'], 'en'],
    ['stored de wins over English system', 'de', ['en-US'], 'de'],
    ['unknown stored value is ignored', 'fr', ['en-GB'], 'en'],
    ['French then English (UK) gives en', null, ['fr-FR', 'en-GB'], 'en'],
    ['French alone stays de', null, ['fr-FR'], 'de'],
    ['first match decides', null, ['de-AT', 'en-US'], 'de'],
    ['primary subtag only, case-insensitive', null, ['EN'], 'en'],
    ['no languages gives de', undefined, [], 'de'],
    ['a C locale gives de', null, ['C'], 'de'],
    ['a POSIX locale gives de', null, ['POSIX'], 'de'],
    ['an undetermined language gives de', null, ['und'], 'de'],
  ])('%s', (_, stored, preferred, expected) => {
    expect(chooseLocale(stored, preferred)).toBe(expected)
  })
})

describe('the locale chosen at start', () => {
  afterEach(async () => {
    delete window.__QUENDAL_IPC__
    sessionStorage.clear()
    await setLocale('de')
  })

  it.each([
    // the webview's own list holds only the first language: the native side's whole list decides
    [['fr-FR', 'fr', 'en-GB', 'en'], 'en'],
    [['fr-FR', 'fr'], 'de'],
  ])('follows the languages the native side hands on, in order: %j gives %s', async (languages, expected) => {
    window.__QUENDAL_IPC__ = { languages, invokeUnparsed: async () => ({ json: 'null' }), on: () => () => {} }
    expect(await applyLocaleChoice()).toBe(expected)
  })
})
