import { defineStore } from 'pinia'
import { markRaw, ref } from 'vue'
import type { Subdivision } from '@/api/records'
import { parseContent, parseFootnotes, parseTreeItem } from '@/utils/lawText'
import type { SectionNodeItem } from '@/utils/lawText'

export const useLawDisplayStore = defineStore('lawDisplay', () => {
  const currentId = ref<number | null>(null)
  // Filled while items render, so it is not reactive: a write during render
  // would schedule that render again. Each table keeps its id for good.
  const cache = markRaw(new Map<number, SectionNodeItem>())

  function parseSubdivision2(subdivision: Pick<Subdivision, 'id' | 'content'>): SectionNodeItem {
    const cached = cache.get(subdivision.id)
    if (cached) return cached
    const tree = markRaw(parseContent(subdivision.content))
    cache.set(subdivision.id, tree)
    return tree
  }

  function reinit(lawId: number): void {
    if (currentId.value !== lawId) currentId.value = lawId
  }

  return { currentId, cache, parseSubdivision2, parseTreeItem, parseFootnotes, reinit }
})
