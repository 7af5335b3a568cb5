import { onBeforeUnmount } from 'vue'
import { type treeNode, useLawContentStore } from '@/stores/lawContentStore'
import { type SearchInputConfig, useSecondaryNavigationStore } from '@/stores/secondaryNavigationStore'

/**
 * The frame around a law's text, its top bar and its table of contents, written by the reader
 * that shows the law, and only while it does: the reader's steps wait for answers of the native
 * side, and one that was left meanwhile (the user opened another law) must not put its law's
 * contents or title beside the next law's text.
 */
export function useReaderFrame() {
  const content = useLawContentStore()
  const topBar = useSecondaryNavigationStore()
  let shown = true
  onBeforeUnmount(() => (shown = false))
  const onScreen = () => shown

  return {
    /** Whether the reader is still on screen: checked after every wait. */
    onScreen,
    contents(tree: treeNode[]) {
      if (onScreen()) content.arrayTree = tree
    },
    topBar(search: SearchInputConfig, title: string | undefined) {
      if (!onScreen()) return
      topBar.reset()
      topBar.configureSearchInput(search)
      topBar.configureBackButton({})
      if (title !== undefined) topBar.configureTitle({ title })
      topBar.searchResultConfig.items = []
    },
  }
}
