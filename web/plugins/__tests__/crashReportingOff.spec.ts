// A build without a crash-report address: nothing is sent and the replay part stays unloaded
// until the feedback form asks for it.
import { afterAll, describe, expect, it, vi } from 'vitest'
import { createApp } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import * as Sentry from '@sentry/vue'
import { loadLateParts, sendFeedback, setupCrashReporting } from '../crashReporting'

const late = vi.hoisted(() => ({ loads: 0 }))
vi.mock('../crashReplay', () => {
  late.loads++
  return { lateIntegrations: () => [] }
})

const sent: unknown[] = []
const transport = () => ({ send: async (envelope: unknown) => (sent.push(envelope), { statusCode: 200 }), flush: async () => true })

describe('crash reporting without a DSN', () => {
  const app = createApp({ render: () => null })
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: { render: () => null } }] })
  setupCrashReporting(app, router, { dsn: '', release: 'c'.repeat(40) }, transport)
  afterAll(() => Sentry.close(100))

  it('loads the replay part only when asked, and once', async () => {
    await new Promise((resolve) => setTimeout(resolve, 20))
    expect(late.loads).toBe(0)
    await Promise.all([loadLateParts(), loadLateParts()])
    expect(late.loads).toBe(1)
  })

  it('answers that feedback was not sent and sends nothing', async () => {
    expect(await sendFeedback({ name: 'Ada', email: '', message: 'Es hakt' })).toBe(false)
    await Sentry.flush(200)
    expect(sent).toEqual([])
  })
})
