import { currentTransport } from './core'

export interface ShellEvent<T> {
  event: string
  payload: T
}

export type UnlistenFn = () => void

/**
 * Listens to a native event. Events sent before the first listener subscribed
 * are queued by the bridge and delivered to it.
 */
export async function listen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const remove = currentTransport().on(event, (payload) => handler({ event, payload: payload as T }))
  return remove
}
