import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useNavigationStore } from '../navigationStore'
import { FakeTransport } from '../../test/fakeTransport'

let now = 1000
beforeEach(() => {
  setActivePinia(createPinia())
  new FakeTransport({
    history_push: (a) => ({ timestamp: ++now, ...a }),
    history_latest: () => [
      { timestamp: 3, name: 'laws', label: '', path: '/laws', query: '' },
      { timestamp: 2, name: 'laws', label: '', path: '/laws', query: '' },
      { timestamp: 1, name: 'index', label: '', path: '/', query: '' },
    ],
  }).install()
})

const visit = (path: string) => ({ name: path.slice(1) || 'index', label: '', path, query: '' })

describe('navigationStore', () => {
  it('a revisited path moves to the front once, with its new time stamp', async () => {
    const store = useNavigationStore()
    for (const p of ['/laws', '/bookmarks', '/laws']) await store.setCurrentPage(visit(p))
    expect(store.lastVisitedPages.map((p) => p.path)).toEqual(['/laws', '/bookmarks'])
    expect(store.lastVisitedPages[0].timestamp).toBe(now)
  })

  it('a fifth distinct path pushes out the oldest of four', async () => {
    const store = useNavigationStore()
    for (const p of ['/a', '/b', '/c', '/d', '/e']) await store.setCurrentPage(visit(p))
    expect(store.lastVisitedPages.map((p) => p.path)).toEqual(['/e', '/d', '/c', '/b'])
  })

  it('init sets the limit and keeps one entry per path of the answer', async () => {
    const store = useNavigationStore()
    await store.init(3)
    expect(store.limit).toBe(3)
    expect(store.lastVisitedPages.map((p) => [p.path, p.timestamp])).toEqual([['/laws', 3], ['/', 1]])
  })
})
