import { defineStore } from 'pinia'
import { ref } from 'vue'
import { lawFromSearchQuery, logRejection } from '@/api/commands'
import type { LawDict } from '@/api/records'
import { useLawInfoStore } from './lawInfoStore'

export const useSearchBarStore = defineStore('searchInfo', () => {
  const searchInput = ref('')
  const laws = ref<LawDict>({})
  const page = ref(0)
  // The native offset rule adds a fixed 50, so pages only meet at this size.
  const limit = ref(50)
  // True from a request until its answer (or failure); only the latest request counts.
  const searching = ref(false)
  let latest = 0

  /**
   * Asks for the page after the one shown: page 0 brings results 1 to 2·limit,
   * page p brings limit·(p+1)+1 to limit·(p+2). Completes once the request is sent.
   */
  async function fetchLawList(nextPage: number, nextLimit: number): Promise<void> {
    page.value = nextPage
    limit.value = nextLimit
    const ticket = ++latest
    searching.value = true
    const lawInfo = useLawInfoStore()
    await lawInfo.fetchLawInfoBookmarks()
    const request = lawFromSearchQuery(nextPage, nextPage === 0 ? 2 * nextLimit : nextLimit, searchInput.value.trimEnd())
    console.log('received laws', laws.value)
    console.log('Updated laws.value:', laws.value, ' length: ', Object.keys(laws.value).length)
    request.then((answer) => {
      for (const law of answer) {
        const held = { ...law, is_set: lawInfo.bookmarks[law.id] ?? false }
        laws.value[law.id] = held
        lawInfo.laws[law.id] = { ...held }
      }
    }, error => logRejection('law_from_search_query', error)).finally(() => {
      if (ticket === latest) searching.value = false
    })
  }

  return { searchInput, laws, page, limit, searching, fetchLawList }
})
