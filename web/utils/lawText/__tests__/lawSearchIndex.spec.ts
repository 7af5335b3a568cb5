import { afterEach, describe, expect, it, vi } from 'vitest'
import type { IndexReply, IndexRequest } from '../lawSearchIndex'

// The search worker, answering only when the test says so.
class FakeWorker {
  static last: FakeWorker
  onmessage?: (event: { data: IndexReply }) => void
  onerror?: unknown
  posted: IndexRequest[] = []
  constructor() {
    FakeWorker.last = this
  }

  postMessage(request: IndexRequest) {
    this.posted.push(request)
  }

  reply(data: IndexReply) {
    this.onmessage?.({ data })
  }
}

describe('the search worker\'s answers', () => {
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.resetModules()
  })

  it('go to the request they answer: two loads of one law, and their searches, do not cross', async () => {
    vi.stubGlobal('Worker', FakeWorker)
    const { openLawIndex } = await import('../lawSearchIndex')
    const first = openLawIndex(1, { json: '{}' })
    const second = openLawIndex(1, { json: '{}' })
    const worker = FakeWorker.last
    const [a, b] = worker.posted
    expect(a.id).not.toBe(b.id)
    let firstSettled = false
    void first.catch(() => {}).finally(() => (firstSettled = true))
    worker.reply({ kind: 'loaded', id: b.id })
    const index = await second
    expect(firstSettled).toBe(false)
    worker.reply({ kind: 'failed', id: a.id, message: 'the first load failed' })
    await expect(first).rejects.toThrow('the first load failed')
    const hits = index.search('Würde')
    const earlier = index.search('Wür')
    const [query, other] = worker.posted.slice(2)
    worker.reply({ kind: 'hits', id: query.id, refs: ['10'] })
    worker.reply({ kind: 'hits', id: other.id, refs: ['10', '11'] })
    expect(await hits).toEqual(['10'])
    expect(await earlier).toEqual(['10', '11'])
  })
})
