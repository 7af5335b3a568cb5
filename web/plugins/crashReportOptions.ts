import type { ErrorEvent, EventHint } from '@sentry/vue'

export interface CrashSettings {
  dsn: string
  release: string
}

/** The status code an application error carries (`statusCode` or `status`), if any. */
function statusOf(error: unknown): number | undefined {
  if (typeof error !== 'object' || error === null) return undefined
  const { statusCode, status } = error as { statusCode?: unknown; status?: unknown }
  const value = statusCode ?? status
  return typeof value === 'number' ? value : undefined
}

/** Redirects and client-side failures (300 to 499) are expected in normal use and not reported. */
export function isQuietStatus(error: unknown): boolean {
  const status = statusOf(error)
  return status !== undefined && status >= 300 && status <= 499
}

export function beforeSend(event: ErrorEvent, hint: EventHint): ErrorEvent | null {
  return isQuietStatus(hint.originalException) ? null : event
}

/** Client settings apart from the integrations, which need the app and the router. */
export function crashClientOptions(settings: CrashSettings) {
  return {
    // An empty DSN leaves the client without a transport: nothing leaves the page.
    dsn: settings.dsn === '' ? undefined : settings.dsn,
    release: settings.release,
    tracesSampleRate: 1.0,
    replaysSessionSampleRate: 0.1,
    replaysOnErrorSampleRate: 1.0,
    debug: false,
    beforeSend,
  }
}
