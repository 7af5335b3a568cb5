import { invoke } from './core'
import { listen } from './event'

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

interface UpdateMetadata {
  rid: number
  currentVersion: string
  version: string
  date?: string
  body?: string
  /** False where this user cannot replace the program file; `refusal` says why. */
  installable?: boolean
  refusal?: InstallRefusal
}

/** Why the updater will not replace the program file: a package of the system owns it, or this user may not write it. */
export type InstallRefusal = 'system-managed' | 'not-writable'

/** What kind of failure the native side saw (see the IPC protocol); 'unknown' for any other rejection. */
export type UpdateFailureKind =
  | 'config' | 'insecure' | 'unreachable' | 'tls' | 'timeout' | 'network' | 'http-status' | 'invalid-manifest'
  | 'no-platform' | 'too-large' | 'signature' | 'install' | 'system-managed' | 'not-writable' | 'busy' | 'stale'
  | 'no-service' | 'unknown'

/** A failed check, download or install: the kind beside the native side's technical text. */
export class UpdateError extends Error {
  constructor(readonly kind: UpdateFailureKind, message: string) {
    super(message)
    this.name = 'UpdateError'
  }
}

/** The native rejection `{kind, message}`, or a bare text, as an `UpdateError`. */
function updateError(reason: unknown): UpdateError {
  if (reason instanceof UpdateError) return reason
  if (reason && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    const { kind, message } = reason as { kind?: unknown; message: string }
    return new UpdateError(typeof kind === 'string' && kind !== '' ? (kind as UpdateFailureKind) : 'unknown', message)
  }
  return new UpdateError('unknown', typeof reason === 'string' ? reason : String(reason))
}

async function updaterCall<T>(cmd: string, args: object): Promise<T> {
  try {
    return await invoke<T>(cmd, args)
  } catch (reason) {
    throw updateError(reason)
  }
}

export class Update {
  readonly version: string
  readonly currentVersion: string
  readonly date?: string
  readonly body?: string
  readonly installable: boolean
  /** Set where `installable` is false. */
  readonly refusal?: InstallRefusal
  private readonly rid: number

  constructor(meta: UpdateMetadata) {
    this.rid = meta.rid
    this.version = meta.version
    this.currentVersion = meta.currentVersion
    this.date = meta.date
    this.body = meta.body
    this.installable = meta.installable !== false
    if (!this.installable) this.refusal = meta.refusal === 'not-writable' ? 'not-writable' : 'system-managed'
  }

  /** Downloads the signed package and installs it; progress goes to `onEvent`. */
  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void> {
    const unlisten = await listen<DownloadEvent>('updater://progress', (e) => onEvent?.(e.payload))
    try {
      await updaterCall<null>('plugin:updater|download_and_install', { rid: this.rid })
    } finally {
      unlisten()
    }
  }
}

/** Asks the update endpoint for a newer version; null when there is none. Fails with an `UpdateError`. */
export async function check(options?: { timeout?: number }): Promise<Update | null> {
  const meta = await updaterCall<UpdateMetadata | null>('plugin:updater|check', { timeout: options?.timeout })
  return meta ? new Update(meta) : null
}
