import { createRouter, createWebHistory } from 'vue-router'
import { routes } from 'vue-router/auto-routes'

// `strict: false` (the default) lets one trailing slash match the same route.
export const router = createRouter({
  history: createWebHistory('/'),
  routes,
})
