import type { useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'

type Store = Pick<ReturnType<typeof useSecondaryNavigationStore>, 'searchInputConfig' | 'searchResultConfig' | 'scrollToContent'>

/** Enter in the top bar's field: aim at the first hit, then run `onEnter` now and again after the page has updated. */
export function runEnter(store: Store): void {
  store.scrollToContent(store.searchResultConfig.items[0]?.id ?? -1)
  const onEnter = store.searchInputConfig?.onEnter
  onEnter?.()
  setTimeout(() => onEnter?.(), 0)
}
