import { feedbackIntegration, replayIntegration } from '@sentry/vue'

/** The replay and feedback parts of the crash-report client: large, so loaded in a chunk of their own. */
export function lateIntegrations() {
  // Defaults mask all text and input and block media.
  return [replayIntegration(), feedbackIntegration({ autoInject: false, colorScheme: 'system' })]
}
