import { createPinia, setActivePinia } from 'pinia'
import { createRouter, createMemoryHistory, type Router } from 'vue-router'
import { i18n } from '../i18n'

const Blank = { render: () => null }

/** A router over the frame's route names with empty pages, for component tests. */
export function testRouter(): Router {
  const paths: [string, string][] = [
    ['index', '/'], ['laws', '/laws'], ['bookmarks', '/bookmarks'], ['history', '/history'],
    ['settings', '/settings'], ['lawScope-search', '/lawScope/search'], ['law-id', '/law/:id'], ['imprint', '/imprint'],
  ]
  return createRouter({ history: createMemoryHistory(), routes: paths.map(([name, path]) => ({ name, path, component: Blank })) })
}

export function plugins(router = testRouter()) {
  const pinia = createPinia()
  setActivePinia(pinia)
  return { router, pinia, global: { plugins: [pinia, router, i18n] } }
}
