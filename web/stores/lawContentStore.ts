import { defineStore } from 'pinia'
import { markRaw, ref } from 'vue'
import { lawIndex, logRejection, subdivisionsFromLawId } from '@/api/commands'
import { readList } from '@/shell/core'
import { afterNextFrame } from '@/utils/afterNextFrame'
import type { BackendLawIndex, Subdivision } from '@/api/records'
import { type LawSearchIndex, openLawIndex } from '@/utils/lawText/lawSearchIndex'
import { replaceTagsBySpace } from '@/utils/lawText/stripTags'

export type { BackendLawIndex }

/** One entry of a law's table of contents. */
export interface treeNode {
  id: number
  description: string
  title: string
  children: treeNode[]
}

/** Builds the table of contents from the parent links; unreachable subdivisions are left out. */
export function sortLaws(subdivisions: Subdivision[]): treeNode[] {
  const groups = new Map<number, Subdivision[]>()
  for (const item of subdivisions) {
    const group = groups.get(item.parent)
    if (group) group.push(item)
    else groups.set(item.parent, [item])
  }
  // Ids on the current path; a repeated id would otherwise recurse forever.
  const path = new Set<number>()
  const build = (parent: number): treeNode[] =>
    (groups.get(parent) ?? []).filter(item => !path.has(item.id)).map((item) => {
      path.add(item.id)
      const node = {
        id: item.id,
        description: replaceTagsBySpace(item.description),
        title: replaceTagsBySpace(item.title),
        children: build(item.id),
      }
      path.delete(item.id)
      return node
    })
  return build(-1)
}

// The subdivisions a long law shows before the others have come: more than fill the first screen,
// and the first page at the default page size.
export const FIRST_SUBDIVISIONS = 50

export const useLawContentStore = defineStore('lawContent', () => {
  // Lists and indices are kept raw: they are large and never changed in place.
  const lawContents = ref<Record<number, Subdivision[]>>({})
  // The first subdivisions of a law whose list is still arriving, or did not arrive whole.
  const lawStarts = ref<Record<number, Subdivision[]>>({})
  const indices = ref<Record<number, LawSearchIndex>>({})
  // Laws whose index failed to load at their last opening: their search field says so.
  const indexFailed = ref<Record<number, true>>({})
  const arrayTree = ref<treeNode[]>([])

  /**
   * Loads a law's subdivisions. A long law's first ones are in `lawStarts` while the others
   * arrive (`onStart` is called when they are put there); its text is read once `readAfter` has
   * settled: the page's own files, asked for meanwhile, would otherwise wait behind megabytes of
   * text.
   */
  async function fetchLawContent(lawId: number, readAfter?: Promise<unknown>, onStart?: () => void): Promise<void> {
    if (lawId in lawContents.value) return
    try {
      const answer = await subdivisionsFromLawId(lawId)
      await readAfter?.catch(() => {})
      const list = await readList<Subdivision>(answer, FIRST_SUBDIVISIONS, (first) => {
        lawStarts.value[lawId] = markRaw(first)
        onStart?.()
        // The others are read once the start is on the screen: reading them takes a while.
        return afterNextFrame()
      })
      lawContents.value[lawId] = markRaw(list)
      delete lawStarts.value[lawId]
    }
    catch (error) {
      // A start already shown stays: the reader says that the rest did not come.
      logRejection('subdivisions_from_law_id', error)
    }
  }

  async function fetchLawIndex(lawId: number): Promise<void> {
    if (lawId in indices.value) return
    try {
      const requested = performance.now()
      const answer = await lawIndex(lawId)
      const answered = performance.now()
      indices.value[lawId] = markRaw(await openLawIndex(lawId, answer))
      delete indexFailed.value[lawId]
      // Read by the reader benchmark.
      performance.measure('law-index-fetch', { start: requested, end: answered })
      performance.measure('law-index-load', { start: answered, end: performance.now() })
    }
    catch (error) {
      indexFailed.value[lawId] = true
      logRejection('law_index', error)
    }
  }

  return { lawContents, lawStarts, indices, indexFailed, arrayTree, fetchLawContent, fetchLawIndex, sortLaws }
})
