/**
 * Typed client of the page/native bridge. This module (with its siblings in
 * `web/shell/`) is the only page code that touches `window.__QUENDAL_IPC__`.
 */

/** What the native side injects at document start. */
export interface IpcBridge {
  invoke(cmd: string, args?: object): Promise<unknown>
  on(event: string, cb: (payload: unknown) => void): () => void
}

/** A transport carries one command to the native side; tests install a fake one. */
export interface Transport {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>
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
    invoke: (cmd, args) => ipc.invoke(cmd, args),
    on: (event, cb) => ipc.on(event, cb),
  }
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
