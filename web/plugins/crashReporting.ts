import type { App, ComponentPublicInstance } from 'vue'
import type { Router } from 'vue-router'
import * as Sentry from '@sentry/vue'
import { crashDsn, crashRelease } from '@/utils/buildSettings'
import { crashClientOptions, isQuietHttpError, type CrashSettings } from './crashReportOptions'
import { scrubber, watchTyping, type MachinePaths } from './crashScrub'
import { resolveDirectory, type BaseDirectory } from '@/shell/path'

let lateParts: Promise<void> | null = null

const FOLDERS: BaseDirectory[] = ['appData', 'appConfig', 'appCache', 'appLog', 'resource']
// How long a report waits for the folders of this machine; the usual homes are known anyway.
const PATHS_WAIT_MS = 2_000

/** The home and the program's folders as the native side names them; what fails stays unknown. */
async function machinePaths(): Promise<MachinePaths> {
  const named = async (directory: BaseDirectory) => {
    try {
      return await resolveDirectory(directory)
    } catch {
      return undefined
    }
  }
  const [home, ...dirs] = await Promise.all([named('home'), ...FOLDERS.map(named)])
  const known = FOLDERS.flatMap((name, i) => (dirs[i] ? [[name, dirs[i]] as const] : []))
  return { home, dirs: Object.fromEntries(known) }
}

let pathsLearned: Promise<void> = Promise.resolve()

/** Resolves once the folders are learned, or after a short while. */
function pathsKnown(): Promise<void> {
  return Promise.race([pathsLearned, new Promise<void>((resolve) => setTimeout(resolve, PATHS_WAIT_MS))])
}

// The feedback's own texts are what the user chose to send: they leave as written.
const FEEDBACK_OWN = ['name', 'contact_email', 'message'] as const

function scrubEvent<T extends Sentry.Event>(event: T): T {
  const feedback = event.type === 'feedback' ? event.contexts?.feedback : undefined
  const own = feedback ? FEEDBACK_OWN.map((key) => feedback[key]) : []
  scrubber.deep(event)
  if (feedback) FEEDBACK_OWN.forEach((key, i) => { if (own[i] !== undefined) feedback[key] = own[i] })
  return event
}

/**
 * Loads the replay and feedback parts of the client (a large chunk of their own) once. With a
 * DSN they load beside the first render, so that an error's replay covers the visit; without
 * one, only when the feedback form is first opened.
 */
export function loadLateParts(): Promise<void> {
  // The replay records from its start: only once the folders to keep out of it are known.
  lateParts ??= Promise.all([import('./crashReplay'), pathsKnown()])
    .then(([{ lateIntegrations }]) => {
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
  if (settings.dsn !== '') {
    pathsLearned = machinePaths().then((paths) => scrubber.learnPaths(paths))
    watchTyping(scrubber)
  }
  Sentry.init({
    app,
    // Our own handler below: the client's would rethrow in development builds.
    attachErrorHandler: false,
    ...crashClientOptions(settings),
    ...(transport ? { transport } : {}),
    integrations: [
      Sentry.browserTracingIntegration({ router, routeLabel: 'path' }),
    ],
    // Nothing of the machine or of what was typed is kept or sent.
    beforeBreadcrumb: (breadcrumb) => scrubber.deep(breadcrumb),
    beforeSend: async (event) => (await pathsKnown(), scrubEvent(event)),
    beforeSendTransaction: async (event) => (await pathsKnown(), scrubEvent(event)),
  })
  // Feedback and replay events pass no hook of their own before they are sent.
  Sentry.getClient()?.on('postprocessEvent', (event) => {
    if (event.type === 'feedback' || event.type === 'replay_event') scrubEvent(event)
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
