import { defineStore } from 'pinia'
import { markRaw, ref } from 'vue'
import type { Subdivision } from '@/api/records'
import { parseContent, parseContentInPieces, parseFootnotes, parseTreeItem } from '@/utils/lawText'
import type { ContentInPieces, SectionNodeItem } from '@/utils/lawText'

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

  // Long subdivisions being read in pieces, so that an entry drawn again meanwhile reads nothing twice.
  const reading = new Map<number, ContentInPieces>()

  /**
   * The tree to draw now: the whole one when it is known or quick to read, else the start of a
   * long subdivision, with `whole` resolving to the whole tree once it has been read.
   */
  function subdivisionTree(subdivision: Pick<Subdivision, 'id' | 'content'>): { tree: SectionNodeItem, whole?: Promise<SectionNodeItem> } {
    const cached = cache.get(subdivision.id)
    if (cached) return { tree: cached }
    let pieces = reading.get(subdivision.id)
    if (!pieces) {
      pieces = parseContentInPieces(subdivision.content)
      if (!pieces) return { tree: parseSubdivision2(subdivision) }
      const whole = pieces.whole
        .then(tree => markRaw(tree), () => parseContent(subdivision.content))
        .then((tree) => {
          // A parse of the whole made meanwhile (parseSubdivision2) keeps its table ids.
          if (!cache.has(subdivision.id)) cache.set(subdivision.id, markRaw(tree))
          reading.delete(subdivision.id)
          return cache.get(subdivision.id)!
        })
      pieces = { first: markRaw(pieces.first), whole }
      reading.set(subdivision.id, pieces)
    }
    return { tree: pieces.first, whole: pieces.whole }
  }

  function reinit(lawId: number): void {
    if (currentId.value !== lawId) currentId.value = lawId
  }

  return { currentId, cache, parseSubdivision2, subdivisionTree, parseTreeItem, parseFootnotes, reinit }
})
