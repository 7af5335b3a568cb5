import { describe, expect, it } from 'vitest'
import { Scrubber, watchTyping } from '../crashScrub'

const HOME = '/home/amsel'
const APP_DATA = `${HOME}/.local/share/de.tarnwald.kelvo.quendal`

/** A scrubber that heard, key by key, what a user typed into the fields of a page. */
function typedInto(...typing: (string | { typed: string; thenDeleted: true })[]) {
  const scrubber = new Scrubber()
  scrubber.learnPaths({ home: HOME, dirs: { appData: APP_DATA } })
  const page = document.implementation.createHTMLDocument()
  watchTyping(scrubber, page)
  for (const entry of typing) {
    const field = page.createElement('input')
    page.body.append(field)
    const { typed, thenDeleted } = typeof entry === 'string' ? { typed: entry, thenDeleted: false } : entry
    const states = [...typed].map((_, i) => typed.slice(0, i + 1))
    if (thenDeleted) states.push(...states.slice(0, -1).reverse(), '')
    for (const state of states) {
      field.value = state
      field.dispatchEvent(new Event('input', { bubbles: true }))
    }
  }
  return scrubber
}

describe('scrubbing what was typed', () => {
  const scrubber = typedInto('Würde der Person und was ist', 'die', 'home', 'index search', { typed: 'Schlehdorn', thenDeleted: true })

  it.each([
    // What was typed, as a whole, as words of their own and as the field held it on the way.
    ['Würde der Person und was ist', '<Eingabe>'],
    ['no hit for Würde der\nPerson und was ist', 'no hit for <Eingabe>'],
    ['Ende und Anfang: was IST die Würde?', 'Ende <Eingabe> Anfang: <Eingabe> <Eingabe> <Eingabe> <Eingabe>?'],
    ['lunr: unrecognised field Pers', 'lunr: unrecognised field <Eingabe>'],
    ['home is where the search index is', '<Eingabe> is where the <Eingabe> <Eingabe> is'],
    // Typed, emptied again, and still kept out of an error raised afterwards.
    ['Schlehdorn nicht gefunden', '<Eingabe> nicht gefunden'],
    ['Schlehd', '<Eingabe>'],
    // Inside other words, nothing changes.
    ['no law with this id found', 'no law with this id found'],
    ["undefined is not an object (evaluating 'probe.render')", "undefined is not an object (evaluating 'probe.render')"],
    ['studied diesel, wasted, border rounded-md, Personal, Schlehdorne', 'studied diesel, wasted, border rounded-md, Personal, Schlehdorne'],
    // Route names, script names and stack lines are the program's own.
    ['/history', '/history'],
    ['/lawScope/search?q=Schlehdorn&page=2', '/lawScope/search?q=…&page=…'],
    ['render@quendal://localhost/_app/index-3f2a9c.js:1:2041', 'render@quendal://localhost/_app/index-3f2a9c.js:1:2041'],
    ['at search (quendal://localhost/_app/search.worker-11aa.js:3:9)', 'at <Eingabe> (quendal://localhost/_app/search.worker-11aa.js:3:9)'],
    // Folders first: a typed "home" does not break the path before it is replaced.
    [`${APP_DATA}/settings.json is not a JSON object`, '<appData>/settings.json is not a JSON object'],
    [`${HOME}/Dokumente and /home/drossel/x`, '~/Dokumente and ~/x'],
    ['user amsel at home', 'user <login> at <Eingabe>'],
  ])('%j', (text, clean) => {
    expect(scrubber.text(text)).toBe(clean)
  })

  it('scrubs values, never renames a field, and leaves stack frames and selectors\' class names whole', () => {
    const frames = [{ function: 'was', filename: 'quendal://localhost/_app/index-3f2a9c.js', lineno: 1, colno: 2041 }]
    const event = {
      request: { url: 'quendal://localhost/history', headers: { 'User-Agent': 'AppleWebKit/605.1.15 (KHTML, like Gecko)' } },
      exception: { values: [{ type: 'TypeError', value: 'die Würde', stacktrace: { frames } }] },
      contexts: { was: { ist: 'und', [`${APP_DATA}/x`]: 1 } },
      breadcrumbs: [
        { category: 'ui.click', message: 'div.was.die > button.focus.rounded-md[aria-label="Würde der Person und was ist"]' },
        { category: 'console', message: 'was und die' },
      ],
    }
    expect(scrubber.deep(structuredClone(event))).toEqual({
      ...event,
      exception: { values: [{ type: 'TypeError', value: '<Eingabe> <Eingabe>', stacktrace: { frames } }] },
      contexts: { was: { ist: '<Eingabe>', '<appData>/x': 1 } },
      breadcrumbs: [
        { category: 'ui.click', message: 'div.was.die > button.focus.rounded-md[aria-label="<Eingabe>"]' },
        { category: 'console', message: '<Eingabe> <Eingabe> <Eingabe>' },
      ],
    })
  })
})
