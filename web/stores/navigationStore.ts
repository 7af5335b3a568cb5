import { defineStore } from 'pinia'
import { historyLatest, historyPush, logRejection } from '../api/commands'
import type { VisitedPage } from '../api/records'

export type { VisitedPage }

const MAX_ENTRIES = 4

/** One entry per path, the first (newest) kept, so lists keyed by path stay sound. */
function uniqueByPath(pages: VisitedPage[]): VisitedPage[] {
  const seen = new Set<string>()
  return pages.filter((p) => !seen.has(p.path) && seen.add(p.path))
}

export const useNavigationStore = defineStore('navigation', {
  state: () => ({
    lastVisitedPages: [] as VisitedPage[],
    limit: 3,
  }),
  actions: {
    async init(limit: number) {
      this.limit = limit
      try {
        const pages = await historyLatest(limit)
        this.lastVisitedPages = uniqueByPath(pages)
      } catch (e) {
        logRejection('history_latest', e)
      }
    },
    /** Records a visit; a failed `history_push` is not caught here. */
    async setCurrentPage(page: Omit<VisitedPage, 'timestamp'>) {
      const stored = await historyPush(page)
      const list = this.lastVisitedPages.slice()
      const index = list.findIndex((p) => p.path === stored.path)
      if (index >= 0) list.splice(index, 1)
      list.unshift(stored)
      if (list.length > MAX_ENTRIES) list.pop()
      this.lastVisitedPages = list
    },
  },
})
