import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createApp, defineComponent, h, nextTick } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import * as Sentry from '@sentry/vue'
import { crashClientOptions, isQuietHttpError } from '../crashReportOptions'
import { reportHandled, sendFeedback, setupCrashReporting } from '../crashReporting'
import { traceLawDisplay, traceLawSearch } from '../crashSpans'
import { Scrubber, scrubber } from '../crashScrub'

type Item = [{ type: string }, Record<string, any>]
const items: Item[] = []

const transport = () => ({
  send: async (envelope: any) => {
    items.push(...(envelope[1] as Item[]))
    return { statusCode: 200 }
  },
  flush: async () => true,
})

const events = (type: string) => items.filter(([header]) => header.type === type).map(([, body]) => body)

async function settle() {
  // The Vue handler reports from a timer; the client then sends asynchronously.
  await new Promise((resolve) => setTimeout(resolve, 20))
  await Sentry.flush(500)
}

describe('crash-report options', () => {
  it('traces everything, replays a tenth of visits and every visit with an error', () => {
    expect(crashClientOptions({ dsn: 'https://k@h/1', release: 'a'.repeat(40) })).toMatchObject({
      dsn: 'https://k@h/1',
      release: 'a'.repeat(40),
      tracesSampleRate: 1,
      replaysSessionSampleRate: 0.1,
      replaysOnErrorSampleRate: 1,
      debug: false,
    })
  })

  it('turns sending off for an empty DSN', () => {
    expect(crashClientOptions({ dsn: '', release: '' }).dsn).toBeUndefined()
  })

  const httpError = (statusCode: number) => Object.assign(new Error(`HTTP ${statusCode}`), { statusCode })
  it.each([
    [httpError(299), false],
    [httpError(300), true],
    [httpError(404), true],
    [httpError(499), true],
    [httpError(500), false],
    // Only the framework's HTTP errors: not any object or error that happens to hold a status.
    [{ statusCode: 404 }, false],
    [Object.assign(new Error('fetch'), { status: 404 }), false],
    [new Error('plain'), false],
    ['a text', false],
    [null, false],
  ])('HTTP error filter on %s gives %s', (error, quiet) => {
    expect(isQuietHttpError(error)).toBe(quiet)
  })
})

describe('scrubbing one text', () => {
  const machine = new Scrubber()
  machine.learnPaths({ home: '/home/amsel', dirs: { appData: '/home/amsel/.local/share/q', resource: '/opt/q' } })
  machine.rememberTyped('Kiebitz Regenpfeifer')
  it.each([
    ['/home/amsel/.local/share/q/settings.json broken', '<appData>/settings.json broken'],
    ['file:///home/amsel/notes', 'file://~/notes'],
    ['/opt/q/resources/default.sqlite', '<resource>/resources/default.sqlite'],
    // Another user's home, root's and a Windows profile: the usual places of a login.
    ['/home/drossel/a and /root/b and C:\\Users\\Fink\\c', '~/a and ~/b and ~\\c'],
    ['user amsel logged in; amselweg stays', 'user <login> logged in; amselweg stays'],
    ['quendal://localhost/lawScope/search?q=Kiebitz&page=2#top', 'quendal://localhost/lawScope/search?q=…&page=…#top'],
    ['lunr: unrecognised field Regenpfeifer', 'lunr: unrecognised field <Eingabe>'],
    ['Kiebitz Regenpfeifer', '<Eingabe>'],
    // Short words of a typed text are not told apart from the page's own.
    ['Die Frist', 'Die Frist'],
  ])('%s', (text, clean) => {
    expect(machine.text(text)).toBe(clean)
  })

  it('scrubs nested records and keys in place, and leaves binary data whole', () => {
    const bytes = new Uint8Array([1, 2])
    const event = { a: [{ '/home/amsel/x': 'Kiebitz' }], b: bytes }
    expect(machine.deep(event)).toEqual({ a: [{ '~/x': '<Eingabe>' }], b: bytes })
  })
})

describe('setupCrashReporting', () => {
  const Broken = defineComponent({
    props: { which: { type: String, required: true } },
    setup(props) {
      return () => h('button', {
        onClick: () => {
          if (props.which === 'quiet') throw Object.assign(new Error('not found'), { statusCode: 404 })
          throw new Error('component failure')
        },
      })
    },
  })

  let root: HTMLElement
  beforeAll(() => {
    const app = createApp(defineComponent({ render: () => [h(Broken, { which: 'loud', id: 'loud' }), h(Broken, { which: 'quiet', id: 'quiet' })] }))
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
    setupCrashReporting(app, router, { dsn: 'http://0123456789abcdef0123456789abcdef@127.0.0.1:9/1', release: 'b'.repeat(40) }, transport)
    root = document.createElement('div')
    document.body.append(root)
    app.mount(root)
  })
  afterAll(() => Sentry.close(100))
  beforeEach(() => {
    items.length = 0
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })

  it('reports a component error as unhandled with the component and the release', async () => {
    root.querySelector<HTMLButtonElement>('#loud')!.click()
    await settle()
    expect(events('event')).toHaveLength(1)
    const [event] = events('event')
    expect(console.error).toHaveBeenCalledOnce()
    expect(event.exception.values[0].value).toBe('component failure')
    expect(event.exception.values[0].mechanism.handled).toBe(false)
    expect(event.contexts.vue.componentName).toMatch(/Broken|Anonymous/)
    expect(event.release).toBe('b'.repeat(40))
  })

  it('drops an application error with status 404', async () => {
    root.querySelector<HTMLButtonElement>('#quiet')!.click()
    await settle()
    expect(events('event')).toEqual([])
  })

  it('reports a failure with a 404 status that did not come through the framework', async () => {
    reportHandled(Object.assign(new Error('update check: 404'), { statusCode: 404 }))
    await settle()
    expect(events('event').map((e) => e.exception.values[0].value)).toEqual(['update check: 404'])
  })

  it('traces law display and in-law search with their names, operations and attributes', async () => {
    expect(await traceLawDisplay(7, async () => 'geladen')).toBe('geladen')
    expect(await traceLawSearch(7, 'Frist', async () => 3)).toBe(3)
    // They are children of the page-load trace, which is sent once it ends.
    Sentry.getActiveSpan()?.end()
    await settle()
    const traces = events('transaction').flatMap((t) => [
      { name: t.transaction, ...t.contexts.trace },
      ...(t.spans ?? []).map((span: { description: string }) => ({ name: span.description, ...span })),
    ])
    expect(traces).toEqual(expect.arrayContaining([
      expect.objectContaining({ name: 'Display Law', op: 'law.init', data: expect.objectContaining({ 'law.id': '7' }) }),
      expect.objectContaining({
        name: 'Law Section search',
        op: 'law.search',
        data: expect.objectContaining({ 'law.id': '7', 'search.query_length': 5, 'search.duration_ms': expect.any(Number) }),
      }),
    ]))
    // The typed text itself stays on the machine.
    expect(JSON.stringify(events('transaction'))).not.toContain('Frist')
  })

  it('keeps the home, the login, query values and typed texts out of errors, breadcrumbs and traces, not out of feedback', async () => {
    scrubber.learnPaths({ home: '/tmp/Wacholderhain', dirs: { appData: '/srv/wacholder/data/de.tarnwald.kelvo.quendal' } })
    const field = document.createElement('input')
    document.body.append(field)
    field.value = 'Ebereschen'
    field.dispatchEvent(new Event('input', { bubbles: true }))
    console.warn('store file /tmp/Wacholderhain/data/settings.json is not a JSON object')
    console.warn('cannot read /srv/wacholder/data/de.tarnwald.kelvo.quendal/hotkeys.json; /home/holler/x and /Users/holler/y')
    Sentry.addBreadcrumb({ category: 'navigation', data: { from: '/', to: '/lawScope/search?q=Ebereschen&page=2' } })
    expect(await sendFeedback({ name: 'Ebereschen', email: 'e@example.invalid', message: 'Ebereschen unter /tmp/Wacholderhain' })).toBe(true)
    reportHandled(new Error('no index for Ebereschen at /tmp/Wacholderhain/data'))
    Sentry.getActiveSpan()?.end()
    await settle()
    const [error] = events('event')
    expect(error.breadcrumbs.map((b: { message?: string }) => b.message).filter(Boolean)).toEqual(expect.arrayContaining([
      'store file ~/data/settings.json is not a JSON object',
      'cannot read <appData>/hotkeys.json; ~/x and ~/y',
    ]))
    expect(error.breadcrumbs).toEqual(expect.arrayContaining([expect.objectContaining({ data: { from: '/', to: '/lawScope/search?q=…&page=…' } })]))
    expect(error.exception.values[0].value).toBe('no index for <Eingabe> at ~/data')
    const [feedback] = events('feedback')
    expect(feedback.contexts.feedback).toMatchObject({ name: 'Ebereschen', message: 'Ebereschen unter /tmp/Wacholderhain' })
    const leaks = (body: unknown) => ['Wacholderhain', 'wacholder', 'holler', 'Ebereschen'].filter((word) => JSON.stringify(body).includes(word))
    expect(leaks(error)).toEqual([])
    expect(leaks({ ...feedback, contexts: { ...feedback.contexts, feedback: {} } })).toEqual([])
    field.remove()
  })

  it('sends feedback with name, e-mail and message', async () => {
    expect(await sendFeedback({ name: 'Ada', email: 'ada@example.invalid', message: 'Zeile 1\nZeile 2' })).toBe(true)
    await settle()
    const [feedback] = events('feedback')
    expect(feedback.contexts.feedback).toMatchObject({ name: 'Ada', contact_email: 'ada@example.invalid', message: 'Zeile 1\nZeile 2' })
  })
})
