/**
 * Typed client of the page/native bridge. This module (with its siblings in
 * `web/shell/`) is the only page code that touches `window.__QUENDAL_IPC__`.
 */

/** What the native side injects at document start: the call, answered unparsed, and the events. */
export interface IpcBridge {
  /** The user's preferred languages, in order (navigator.languages holds only the first). */
  languages?: readonly string[]
  invokeUnparsed(cmd: string, args?: object): Promise<Unparsed>
  on(event: string, cb: (payload: unknown) => void): () => void
}

/**
 * A command's answer as it came: its JSON text, or for a large one the address it is kept at,
 * to be fetched once, also from a worker, so that the page's thread never has to read it.
 */
export type Unparsed = { json: string } | { url: string }

/** A transport carries one command to the native side; tests install a fake one. */
export interface Transport {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>
  invokeUnparsed?(cmd: string, args: Record<string, unknown>): Promise<Unparsed>
  on(event: string, cb: (payload: unknown) => void): () => void
}

declare global {
  interface Window {
    __QUENDAL_IPC__?: IpcBridge
  }
}

let transport: Transport | null = null

function bridgeTransport(): Transport {
  const ipc = typeof window !== 'undefined' ? window.__QUENDAL_IPC__ : undefined
  if (!ipc) throw new Error('The native bridge is not available')
  return {
    invoke: async (cmd, args) => answerJson<unknown>(await ipc.invokeUnparsed(cmd, args)),
    invokeUnparsed: (cmd, args) => ipc.invokeUnparsed(cmd, args),
    on: (event, cb) => ipc.on(event, cb),
  }
}

/** The user's preferred languages in order: the native side's, else the browser's. */
export function preferredLanguages(): readonly string[] {
  const ipc = typeof window !== 'undefined' ? window.__QUENDAL_IPC__ : undefined
  return ipc?.languages ?? navigator.languages ?? [navigator.language]
}

/** Replaces the transport (tests); `null` goes back to the native bridge. */
export function setTransport(next: Transport | null): void {
  transport = next
}

export function currentTransport(): Transport {
  return transport ?? bridgeTransport()
}

/**
 * Drops members whose value is undefined and turns non-finite numbers into
 * null, so the native side answers with its own missing-key or type error.
 */
export function cleanArgs(args?: object): Record<string, unknown> {
  const out: Record<string, unknown> = {}
  if (!args) return out
  for (const [key, value] of Object.entries(args)) {
    if (value === undefined) continue
    out[key] = typeof value === 'number' && !Number.isFinite(value) ? null : value
  }
  return out
}

/**
 * Calls a native command. Resolves with the decoded answer; rejects with the
 * native error text.
 */
export async function invoke<T>(cmd: string, args?: object): Promise<T> {
  return (await currentTransport().invoke(cmd, cleanArgs(args))) as T
}

/** Calls a native command and answers its answer unparsed; rejects as `invoke` does. */
export async function invokeUnparsed(cmd: string, args?: object): Promise<Unparsed> {
  const current = currentTransport()
  const clean = cleanArgs(args)
  if (current.invokeUnparsed) return current.invokeUnparsed(cmd, clean)
  return { json: JSON.stringify(await current.invoke(cmd, clean)) }
}

/** Fetches a kept answer, which is there once: the only page code that does. */
async function fetchAnswer(url: string): Promise<Response & { body: ReadableStream<Uint8Array> }> {
  const response = await fetch(url)
  if (!response.ok || !response.body) throw new Error(`The answer at ${url} could not be read (${response.status})`)
  return response as Response & { body: ReadableStream<Uint8Array> }
}

/**
 * The value of an unparsed answer; fetches a kept one. Its text is parsed where it is read and
 * never becomes a script's string: a long law's index would keep megabytes of it until collected.
 */
export async function answerJson<T>(answer: Unparsed): Promise<T> {
  return 'json' in answer ? JSON.parse(answer.json) as T : (await fetchAnswer(answer.url)).json() as Promise<T>
}

/** Where a JSON array's text stands: its top-level items are counted as they end. */
class ArrayScan {
  private inString = false
  private escaped = false
  private at = 0
  /** Items ended so far, and the offset just past the last one. */
  items = 0
  end = 0

  /** `depth` 1: the text starts inside the array. */
  constructor(private depth = 0) {}

  /** Scans `text` (the whole text so far) on from where the last call stopped, up to `items` items. */
  scan(text: string, items: number): void {
    for (; this.at < text.length && this.items < items; this.at++) {
      const c = text.charCodeAt(this.at)
      if (this.inString) {
        if (this.escaped) this.escaped = false
        else if (c === 0x5C) this.escaped = true
        else if (c === 0x22) this.inString = false
      }
      else if (c === 0x22) this.inString = true
      else if (c === 0x7B || c === 0x5B) this.depth++
      else if (c === 0x7D || c === 0x5D) {
        this.depth--
        if (this.depth === 1) {
          this.items++
          this.end = this.at + 1
        }
      }
    }
  }
}

const SLICE_BYTES = 64 * 1024
const SLICES_AT_ONCE = 16
// The items of a long list read in one go after its start: some 10 ms of the page's time.
const PIECE_ITEMS = 500
const notAnArray = () => new SyntaxError('The answer is not a JSON array')

/** Lets the page take its turn (a frame, a key) before going on; unlike a timer, never held back. */
function yieldToPage(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise(done => setTimeout(done, 0))
  return new Promise((done) => {
    const { port1, port2 } = new MessageChannel()
    port1.onmessage = () => {
      port1.close()
      done()
    }
    port2.postMessage(null)
  })
}

/**
 * Reads an answer that is a JSON array. A large one is read as it arrives: once `start` items
 * have come, `onStart` gets them, so that a page can show the start of a long list before the
 * rest has arrived. The rest is read once the promise `onStart` answers has settled, in pieces
 * with a pause between them, so that the page goes on drawing meanwhile. Answers the whole list,
 * which begins with the very items given to `onStart`.
 */
export async function readList<T>(answer: Unparsed, start: number, onStart: (first: T[]) => void | Promise<void>): Promise<T[]> {
  if ('json' in answer) return JSON.parse(answer.json) as T[]
  const reader = (await fetchAnswer(answer.url)).body.getReader()
  // Read in slices: a chunk may hold megabytes, of which the start needs little.
  const slices = async function* () {
    for (;;) {
      const { done, value } = await reader.read()
      if (done) return
      for (let at = 0; at < value.length; at += SLICE_BYTES) yield value.subarray(at, at + SLICE_BYTES)
    }
  }
  const decoder = new TextDecoder()
  const scan = new ArrayScan()
  let head = ''
  const rest: string[] = []
  let first: T[] | undefined
  for await (const bytes of slices()) {
    const text = decoder.decode(bytes, { stream: true })
    if (first) {
      rest.push(text)
      // The rest is read a megabyte at a time.
      if (rest.length % SLICES_AT_ONCE === 0) await yieldToPage()
      continue
    }
    head += text
    scan.scan(head, start)
    if (scan.items >= start) {
      first = JSON.parse(`${head.slice(0, scan.end)}]`) as T[]
      rest.push(head.slice(scan.end))
      await onStart(first)
    }
  }
  const tail = decoder.decode()
  if (first) rest.push(tail)
  else head += tail
  if (!first) return JSON.parse(head) as T[]
  // What follows the first items: "," and the others, then "]".
  const others = rest.join('')
  const list = first.slice()
  const pieces = new ArrayScan(1)
  for (let from = 0; ; from = pieces.end) {
    pieces.scan(others, pieces.items + PIECE_ITEMS)
    if (pieces.end === from) {
      if (others.slice(from).trim() !== ']') throw notAnArray()
      return list
    }
    const piece = others.slice(from, pieces.end).trimStart()
    if (!piece.startsWith(',')) throw notAnArray()
    for (const item of JSON.parse(`[${piece.slice(1)}]`) as T[]) list.push(item)
    await yieldToPage()
  }
}
