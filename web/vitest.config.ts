import { mergeConfig, defineConfig } from 'vitest/config'
import viteConfig from './vite.config.ts'

export default defineConfig((env) =>
  mergeConfig(viteConfig(env), {
    test: {
      environment: 'happy-dom',
      include: ['**/*.spec.ts'],
      exclude: ['**/node_modules/**', 'bench/**'],
      setupFiles: ['test/setup.ts'],
      restoreMocks: true,
    },
  }),
)
