import { defineConfig } from 'vitest/config'

// End-to-end tests drive the real program through WebKitWebDriver, one at a time.
export default defineConfig({
  test: {
    root: 'e2e',
    include: ['**/*.test.ts'],
    pool: 'forks',
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 60_000,
    hookTimeout: 90_000,
  },
})
