import { setTransport, type Transport, type Unparsed } from '../shell/core'

type Handler = (args: Record<string, unknown>) => unknown

/**
 * An in-memory stand-in for the native side: commands answer from `handlers`
 * (a thrown error or a rejected promise becomes a rejection with its text),
 * store files live in `files`, events are sent with `emit`.
 */
export class FakeTransport implements Transport {
  calls: { cmd: string; args: Record<string, unknown> }[] = []
  handlers: Record<string, Handler> = {}
  files: Record<string, Record<string, unknown>> = {}
  saved: Record<string, Record<string, unknown>> = {}
  /** Set to answer as a large answer does, kept for fetching. */
  invokeUnparsed?: (cmd: string, args: Record<string, unknown>) => Promise<Unparsed>
  private listeners = new Map<string, Set<(payload: unknown) => void>>()
  private rids: string[] = []

  constructor(handlers: Record<string, Handler> = {}) {
    this.handlers = handlers
  }

  install(): this {
    setTransport(this)
    return this
  }

  callsOf(cmd: string) {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args)
  }

  emit(event: string, payload: unknown = {}) {
    for (const cb of this.listeners.get(event) ?? []) cb(payload)
  }

  on(event: string, cb: (payload: unknown) => void) {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set())
    this.listeners.get(event)!.add(cb)
    return () => this.listeners.get(event)?.delete(cb)
  }

  async invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args })
    if (cmd.startsWith('plugin:store|')) return this.store(cmd.slice(13), args)
    const handler = this.handlers[cmd]
    if (!handler) throw `Command ${cmd} not found`
    try {
      return await handler(args)
    } catch (e) {
      throw e instanceof Error ? e.message : e
    }
  }

  private store(op: string, args: Record<string, unknown>): unknown {
    if (op === 'load') {
      const path = String(args.path)
      this.files[path] ??= {}
      this.rids.push(path)
      return this.rids.length - 1
    }
    const path = this.rids[Number(args.rid)]
    const file = this.files[path]
    const key = String(args.key)
    switch (op) {
      case 'get': return key in file ? [file[key], true] : [null, false]
      case 'set': file[key] = structuredClone(args.value); return null
      case 'has': return key in file
      case 'keys': return Object.keys(file)
      case 'delete': { const had = key in file; delete file[key]; return had }
      case 'clear': for (const k of Object.keys(file)) delete file[k]; return null
      case 'entries': return Object.entries(file)
      case 'length': return Object.keys(file).length
      case 'save': this.saved[path] = structuredClone(file); return null
    }
    throw `unknown store operation ${op}`
  }
}
