import type lunr from 'lunr'
import type { BackendLawIndex } from '@/api/records'
import { answerJson, type Unparsed } from '@/shell/core'
import { loadLawIndex } from './lunrGerman'
import { searchTyped } from './searchQuery'

/** A law's loaded search index: answers the refs of a query's hits, best first. */
export interface LawSearchIndex {
  search: (query: string) => Promise<string[]>
}

// Every request carries an id of its own, which its reply names: two loads of one law (the law
// left and opened again before its index had loaded) each get their own reply.
export type IndexRequest =
  | { kind: 'load', id: number, law: number, answer: Unparsed }
  | { kind: 'search', id: number, law: number, query: string }

export type IndexReply =
  | { kind: 'loaded', id: number }
  | { kind: 'failed', id: number, message: string }
  | { kind: 'hits', id: number, refs: string[] }
  | { kind: 'rejected', id: number, message: string }

/**
 * What the worker does with one request; also the page's own way where there is no worker. A
 * load reads the answer of `law_index` (fetched here when it is large) and its index.
 */
export async function answer(indices: Map<number, lunr.Index>, request: IndexRequest): Promise<IndexReply> {
  if (request.kind === 'load') {
    try {
      const record = await answerJson<BackendLawIndex>(request.answer)
      indices.set(request.law, loadLawIndex(record.json_data))
      return { kind: 'loaded', id: request.id }
    }
    catch (error) {
      return { kind: 'failed', id: request.id, message: String(error) }
    }
  }
  try {
    const index = indices.get(request.law)
    if (!index) throw new Error(`The search index of law ${request.law} is not loaded`)
    return { kind: 'hits', id: request.id, refs: searchTyped(index, request.query).map(hit => hit.ref) }
  }
  catch (error) {
    return { kind: 'rejected', id: request.id, message: String(error) }
  }
}

type Waiting = { resolve: (value: string[] | undefined) => void, reject: (error: Error) => void }

// Parsing and loading a long law's index takes hundreds of milliseconds: a worker does it, and
// the searches, so that the page keeps painting and answering keys meanwhile. One worker holds
// the indices of all laws opened.
class IndexWorker {
  private worker: Worker
  private waiting = new Map<number, Waiting>()
  private requests = 0

  constructor() {
    this.worker = new Worker(new URL('./lawIndex.worker.ts', import.meta.url), { type: 'module' })
    this.worker.onmessage = (event: MessageEvent<IndexReply>) => this.settle(event.data)
    // A worker that cannot start fails every load and search it holds.
    this.worker.onerror = (event) => {
      event.preventDefault()
      const error = new Error(`The search worker failed: ${event.message}`)
      for (const w of this.waiting.values()) w.reject(error)
      this.waiting.clear()
    }
  }

  private settle(reply: IndexReply) {
    const waiting = this.waiting.get(reply.id)
    this.waiting.delete(reply.id)
    if (!waiting) return
    if (reply.kind === 'hits') waiting.resolve(reply.refs)
    else if (reply.kind === 'loaded') waiting.resolve(undefined)
    else waiting.reject(new Error(reply.message))
  }

  private send(request: IndexRequest): Promise<string[] | undefined> {
    return new Promise((resolve, reject) => {
      this.waiting.set(request.id, { resolve, reject })
      this.worker.postMessage(request)
    })
  }

  async load(law: number, answer: Unparsed): Promise<LawSearchIndex> {
    await this.send({ kind: 'load', id: ++this.requests, law, answer })
    return {
      search: async query => (await this.send({ kind: 'search', id: ++this.requests, law, query }))!,
    }
  }
}

let worker: IndexWorker | undefined

/** Loads the index of an answer of `law_index` for the law; rejects when it does not load. */
export async function openLawIndex(law: number, answerOfLaw: Unparsed): Promise<LawSearchIndex> {
  if (typeof Worker !== 'undefined') {
    worker ??= new IndexWorker()
    return worker.load(law, answerOfLaw)
  }
  const indices = new Map<number, lunr.Index>()
  const loaded = await answer(indices, { kind: 'load', id: 0, law, answer: answerOfLaw })
  if (loaded.kind === 'failed') throw new Error(loaded.message)
  let id = 0
  return {
    search: async (query) => {
      const reply = await answer(indices, { kind: 'search', law, id: ++id, query })
      if (reply.kind === 'rejected') throw new Error(reply.message)
      return reply.kind === 'hits' ? reply.refs : []
    },
  }
}
