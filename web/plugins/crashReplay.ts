import { feedbackIntegration, replayIntegration } from '@sentry/vue'
import { PRIVATE_ATTRIBUTE } from './crashReportOptions'

/** The replay and feedback parts of the crash-report client: large, so loaded in a chunk of their own. */
export function lateIntegrations() {
  // Defaults mask all text and input and block media.
  return [
    replayIntegration({ block: [`[${PRIVATE_ATTRIBUTE}]`] }),
    feedbackIntegration({ autoInject: false, colorScheme: 'system' }),
  ]
}
