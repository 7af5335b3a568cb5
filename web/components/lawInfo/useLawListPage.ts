import { computed, onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { useHotkeyStore } from '@/stores/hotkeyStore'
import { useLawContentStore } from '@/stores/lawContentStore'
import { useLawInfoStore } from '@/stores/lawInfoStore'
import { useLawSelectionStore } from '@/stores/lawSelectionStore'
import { useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'
import { bookmarkEntries, firstMatch, libraryEntries, PAGE_SIZE } from './lawEntries'

export type LawListPage = 'laws' | 'germany' | 'bookmarks'

const focus = (id: string | number | undefined) => {
  if (id !== undefined) document.getElementById(String(id))?.focus()
}

/** What the library, German laws and bookmark pages share: entries, top bar, search and keys. */
export function useLawListPage(page: LawListPage) {
  const lawInfo = useLawInfoStore()
  const selection = useLawSelectionStore()
  const topBar = useSecondaryNavigationStore()
  const hotkeys = useHotkeyStore()
  const currentItem = ref<number | undefined>(undefined)

  const entries = computed(() => page === 'bookmarks'
    ? bookmarkEntries(lawInfo.laws, lawInfo.bookmarks)
    : libraryEntries(lawInfo.laws, lawInfo.collectionLaws, selection.currentCollectionFilter))

  const onEnter = page === 'laws'
    ? () => focus(topBar.searchResultConfig.items[0]?.id)
    : () => focus('jumpCurrentContent')

  watch(() => topBar.searchInputConfig?.query, (query) => {
    if (query === undefined) return
    const matches = (law: { title: string, abbr: string }) => law.title.includes(query) || law.abbr.includes(query)
    if (page === 'laws') {
      topBar.searchResultConfig.items = query === ''
        ? []
        : entries.value.filter(matches).map(law => ({ id: law.id, visibleText: law.title, snipped: '', describedBy: true }))
    }
    else {
      currentItem.value = firstMatch(entries.value, query)?.id
    }
  })

  const onMetaL = (event: KeyboardEvent) => {
    if (event.metaKey && event.key === 'l') {
      event.preventDefault()
      focus('lawInfoList')
    }
  }

  if (page === 'germany') {
    hotkeys.registerHotkey('LawInfoListFocus', (event) => {
      event.preventDefault()
      focus('lawInfoList')
    })
  }

  onMounted(() => {
    topBar.reset()
    topBar.configureSearchInput({
      query: '',
      placeholder: 'Suche...',
      label: 'Gesetzessuche',
      icon: '',
      onEnter,
      jumpTo: () => focus('lawInfoList'),
    })
    topBar.configureBackButton({})
    void lawInfo.fetchLawInfoList(0, PAGE_SIZE)
    void lawInfo.fetchAvailableLawInfoCollections()
    if (page === 'laws') {
      topBar.searchResultConfig.items = []
      useLawContentStore().arrayTree = []
    }
    if (page !== 'germany') window.addEventListener('keydown', onMetaL)
  })

  onBeforeUnmount(() => {
    window.removeEventListener('keydown', onMetaL)
    if (page === 'laws') topBar.searchResultConfig.items = []
    if (page === 'germany') hotkeys.unregisterHotkey('LawInfoListFocus')
  })

  async function filterCollection(id: number) {
    await lawInfo.fetchCollectionLaws(id)
    selection.currentCollectionFilter = id
  }

  return {
    entries,
    currentItem: computed(() => currentItem.value ?? -1),
    collections: computed(() => lawInfo.collections),
    collectionsAnswered: computed(() => lawInfo.collectionsAnswered),
    currentCollection: computed(() => selection.currentCollectionFilter),
    filterCollection,
    toggleBookmark: (id: number) => lawInfo.toggleLawInfoBookmark(id),
  }
}
