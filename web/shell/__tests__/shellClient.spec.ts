import { describe, expect, it } from 'vitest'
import { FakeTransport } from '../../test/fakeTransport'
import { Store } from '../store'
import { check, UpdateError, type DownloadEvent } from '../updater'
import { listen } from '../event'
import { openExternalLink } from '../../utils/externalLinks'

describe('store client', () => {
  it('reads a missing key as undefined and a stored null as null', async () => {
    const fake = new FakeTransport().install()
    fake.files['x.json'] = { empty: null }
    const store = await Store.load('x.json')
    expect(await store.get('missing')).toBeUndefined()
    expect(await store.get('empty')).toBeNull()
    await store.set('a', [1])
    expect(await store.entries()).toEqual([['empty', null], ['a', [1]]])
    expect(fake.callsOf('plugin:store|set')).toEqual([{ rid: 0, key: 'a', value: [1] }])
  })
})

describe('event client', () => {
  it('hands the handler the event name and payload and unlistens', async () => {
    const fake = new FakeTransport().install()
    const seen: unknown[] = []
    const unlisten = await listen<{ message: string }>('initErr', (e) => seen.push(e))
    fake.emit('initErr', { message: 'x' })
    unlisten()
    fake.emit('initErr', { message: 'y' })
    expect(seen).toEqual([{ event: 'initErr', payload: { message: 'x' } }])
  })
})

describe('updater client', () => {
  it('answers null without an update, and an update that reports its download progress', async () => {
    const fake = new FakeTransport({ 'plugin:updater|check': () => null }).install()
    expect(await check()).toBeNull()
    fake.handlers['plugin:updater|check'] = () => ({ rid: 7, currentVersion: '0.2.22', version: '0.3.0', body: 'Neu' })
    fake.handlers['plugin:updater|download_and_install'] = () => {
      fake.emit('updater://progress', { event: 'Started', data: { contentLength: 10 } })
      fake.emit('updater://progress', { event: 'Progress', data: { chunkLength: 10 } })
      fake.emit('updater://progress', { event: 'Finished' })
      return null
    }
    const update = await check({ timeout: 5000 })
    expect(fake.callsOf('plugin:updater|check').at(-1)).toEqual({ timeout: 5000 })
    expect([update?.version, update?.currentVersion, update?.body]).toEqual(['0.3.0', '0.2.22', 'Neu'])
    const events: DownloadEvent[] = []
    await update!.downloadAndInstall((e) => events.push(e))
    expect(events.map((e) => e.event)).toEqual(['Started', 'Progress', 'Finished'])
    expect(fake.callsOf('plugin:updater|download_and_install')).toEqual([{ rid: 7 }])
  })

  it.each([
    [{ kind: 'http-status', message: 'HTTP status 404' }, 'http-status', 'HTTP status 404'],
    [{ kind: '', message: 'other' }, 'unknown', 'other'],
    ['a bare text', 'unknown', 'a bare text'],
  ])('rejects %j as an UpdateError of kind %s', async (rejection, kind, message) => {
    new FakeTransport({ 'plugin:updater|check': () => Promise.reject(rejection) }).install()
    const failure = await check().catch((e: unknown) => e)
    expect(failure).toBeInstanceOf(UpdateError)
    expect(failure).toMatchObject({ kind, message })
  })
})

describe('external links', () => {
  it.each([
    ['https://www.example.org/a', true],
    ['mailto:hilfe@example.org', true],
    ['/settings', false],
  ])('a click on %s opens it outside the window: %s', (href, external) => {
    const fake = new FakeTransport({ 'plugin:shell|open': () => null }).install()
    const link = document.createElement('a')
    link.setAttribute('href', href)
    link.innerHTML = '<span>Text</span>'
    const event = new MouseEvent('click', { bubbles: true, cancelable: true })
    Object.defineProperty(event, 'target', { value: link.firstChild })
    openExternalLink(event)
    expect(event.defaultPrevented).toBe(external)
    expect(fake.callsOf('plugin:shell|open')).toEqual(external ? [{ path: href }] : [])
  })
})
