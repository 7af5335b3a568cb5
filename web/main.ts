import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { i18n, applyLocaleChoice } from './i18n'
import { startColorMode } from './composables/colorMode'
import { setupCrashReporting } from './plugins/crashReporting'
import { trackFocusOrigin } from './utils/focusOrigin'
import './assets/main.css'
import './assets/scriptFocus.css'

// Marks the first script of the page, for the start-up benchmark.
performance.mark('quendal:script-start')

const app = createApp(App)
// First, so that errors of everything below and of the first render are reported.
setupCrashReporting(app, router)
app.use(createPinia())
startColorMode()
trackFocusOrigin()
app.use(i18n)
app.use(router)

// Mount only once the first route is resolved, so the splash page never flashes the frame.
router.isReady().then(() => {
  app.mount('#app')
  void applyLocaleChoice()
})
