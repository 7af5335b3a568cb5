import { check, type Update } from '@/shell/updater'
import { reportHandled } from '@/plugins/crashReporting'
import { headStart } from '@/utils/headStart'

/** The native check gives up after this long, so no request hangs for the rest of the run. */
export const CHECK_TIMEOUT_MS = 15_000
/** The start page waits this long for the first check; a slower answer still arrives later. */
export const SETUP_WAIT_MS = 3_000

/** Asks for an update; a failed check is logged, reported and counts as none. */
export async function checkForUpdate(): Promise<Update | null> {
  try {
    return await check({ timeout: CHECK_TIMEOUT_MS })
  } catch (error) {
    console.error(error)
    reportHandled(error)
    return null
  }
}

/** The check the start page shows first; it needs no core, so it may begin while the core starts. */
export const firstCheck = headStart(checkForUpdate)

/** Resolves when `work` ends or after `ms`, whichever comes first; `work` itself runs on. */
export function waitAtMost(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms)
    void work.finally(() => {
      clearTimeout(timer)
      resolve()
    })
  })
}

/** The reason of a failed update as the dialog shows it: the native text, or the error's message. */
export function failureText(error: unknown): string {
  if (error instanceof Error) return error.message
  if (typeof error === 'string' && error !== '') return error
  return 'unbekannter Fehler'
}
