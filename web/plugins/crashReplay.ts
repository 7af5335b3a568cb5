import { feedbackIntegration, replayIntegration } from '@sentry/vue'
import { PRIVATE_ATTRIBUTE } from './crashReportOptions'
import { scrubber } from './crashScrub'

/** The replay and feedback parts of the crash-report client: large, so loaded in a chunk of their own. */
export function lateIntegrations() {
  // Defaults mask all text and input and block media.
  return [
    replayIntegration({
      block: [`[${PRIVATE_ATTRIBUTE}]`],
      // Its recorded page, console lines and page addresses pass the same scrubbing as the reports.
      beforeAddRecordingEvent: (event) => scrubber.deep(event),
    }),
    feedbackIntegration({ autoInject: false, colorScheme: 'system' }),
  ]
}
