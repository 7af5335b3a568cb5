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
  /** False where this user cannot replace the program file: the system's package manager updates it. */
  installable?: boolean
}

export class Update {
  readonly version: string
  readonly currentVersion: string
  readonly date?: string
  readonly body?: string
  readonly installable: boolean
  private readonly rid: number

  constructor(meta: UpdateMetadata) {
    this.rid = meta.rid
    this.version = meta.version
    this.currentVersion = meta.currentVersion
    this.date = meta.date
    this.body = meta.body
    this.installable = meta.installable !== false
  }

  /** Downloads the signed package and installs it; progress goes to `onEvent`. */
  async downloadAndInstall(onEvent?: (e: DownloadEvent) => void): Promise<void> {
    const unlisten = await listen<DownloadEvent>('updater://progress', (e) => onEvent?.(e.payload))
    try {
      await invoke<null>('plugin:updater|download_and_install', { rid: this.rid })
    } finally {
      unlisten()
    }
  }
}

/** Asks the update endpoint for a newer version; null when there is none. */
export async function check(options?: { timeout?: number }): Promise<Update | null> {
  const meta = await invoke<UpdateMetadata | null>('plugin:updater|check', { timeout: options?.timeout })
  return meta ? new Update(meta) : null
}
