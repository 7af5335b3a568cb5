import type { App, ComponentPublicInstance } from 'vue'
import type { Router } from 'vue-router'
import * as Sentry from '@sentry/vue'
import { crashDsn, crashRelease } from '@/utils/buildSettings'
import { crashClientOptions, isQuietHttpError, type CrashSettings } from './crashReportOptions'

let lateParts: Promise<void> | null = null

/**
 * Loads the replay and feedback parts of the client (a large chunk of their own) once. With a
 * DSN they load beside the first render, so that an error's replay covers the visit; without
 * one, only when the feedback form is first opened.
 */
export function loadLateParts(): Promise<void> {
  lateParts ??= import('./crashReplay')
    .then(({ lateIntegrations }) => {
      for (const integration of lateIntegrations()) Sentry.addIntegration(integration)
    })
    // Without them feedback still goes out, only without the replay.
    .catch((error: unknown) => console.error(error))
  return lateParts
}

/**
 * Starts the page's crash-report client. Call before the app is mounted, so
 * that errors of the first render are reported too.
 */
export function setupCrashReporting(
  app: App,
  router: Router,
  settings: CrashSettings = { dsn: crashDsn, release: crashRelease },
  transport?: Sentry.BrowserOptions['transport'],
): void {
  Sentry.init({
    app,
    // Our own handler below: the client's would rethrow in development builds.
    attachErrorHandler: false,
    ...crashClientOptions(settings),
    ...(transport ? { transport } : {}),
    integrations: [
      Sentry.browserTracingIntegration({ router, routeLabel: 'path' }),
    ],
  })
  if (settings.dsn !== '') void loadLateParts()
  app.config.errorHandler = reportComponentError
}

function componentName(instance: ComponentPublicInstance | null): string {
  if (!instance) return '<Root>'
  const options = instance.$options as { name?: string; __name?: string }
  return options.name ?? options.__name ?? '<Anonymous>'
}

/**
 * Errors raised in components and during the app's set-up: logged, and reported as unhandled,
 * except the HTTP errors of redirects and client mistakes (300 to 499), which are normal use.
 */
function reportComponentError(error: unknown, instance: ComponentPublicInstance | null, info: string): void {
  console.error(error)
  if (isQuietHttpError(error)) return
  Sentry.captureException(error, {
    mechanism: { handled: false, type: 'auto.function.vue.error_handler' },
    captureContext: { contexts: { vue: { componentName: componentName(instance), lifecycleHook: info } } },
  })
}

/** Reports an error that the caller handled itself (the update check). */
export function reportHandled(error: unknown): void {
  Sentry.captureException(error)
}

export interface FeedbackReport {
  name: string
  email: string
  message: string
}

/**
 * Sends user feedback with the page's replay; delivery runs in the background. Answers false,
 * sending nothing, when the build has no crash-report address to send it to.
 */
export async function sendFeedback({ name, email, message }: FeedbackReport): Promise<boolean> {
  if (Sentry.getClient()?.getDsn() === undefined) return false
  await loadLateParts()
  Sentry.captureFeedback({ name, email, message }, { includeReplay: true })
  return true
}
