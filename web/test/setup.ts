import { afterEach } from 'vitest'
import { setTransport } from '../shell/core'

afterEach(async () => {
  // Let writes that nobody awaits (settings, shortcuts) finish against the test's transport.
  await new Promise((resolve) => queueMicrotask(() => resolve(undefined)))
  for (let i = 0; i < 20; i++) await Promise.resolve()
  setTransport(null)
})
