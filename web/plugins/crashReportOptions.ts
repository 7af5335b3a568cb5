/**
 * Marks an element whose attributes are made from what the user typed (the feedback mail link's
 * address): the replay leaves it out, attributes and all.
 */
export const PRIVATE_ATTRIBUTE = 'data-private'

export interface CrashSettings {
  dsn: string
  release: string
}

/**
 * The framework's HTTP errors for redirects and client mistakes: an error that carries a
 * `statusCode` from 300 to 499. They are normal use, not faults.
 */
export function isQuietHttpError(error: unknown): boolean {
  if (!(error instanceof Error)) return false
  const { statusCode } = error as { statusCode?: unknown }
  return typeof statusCode === 'number' && statusCode >= 300 && statusCode <= 499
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
  }
}
