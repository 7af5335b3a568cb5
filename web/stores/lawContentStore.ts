import { defineStore } from 'pinia'
import { markRaw, ref } from 'vue'
import type lunr from 'lunr'
import { lawIndex, logRejection, subdivisionsFromLawId } from '@/api/commands'
import type { BackendLawIndex, Subdivision } from '@/api/records'
import { loadLawIndex } from '@/utils/lawText/lunrGerman'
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

function afterNextFrame(): Promise<void> {
  return new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)))
}

export const useLawContentStore = defineStore('lawContent', () => {
  // Lists and indices are kept raw: they are large and never changed in place.
  const lawContents = ref<Record<number, Subdivision[]>>({})
  const indices = ref<Record<number, lunr.Index>>({})
  const arrayTree = ref<treeNode[]>([])

  async function fetchLawContent(lawId: number): Promise<void> {
    if (lawId in lawContents.value) return
    try {
      const list = await subdivisionsFromLawId(lawId)
      lawContents.value[lawId] = markRaw(list)
    }
    catch (error) {
      logRejection('subdivisions_from_law_id', error)
    }
  }

  async function fetchLawIndex(lawId: number): Promise<void> {
    if (lawId in indices.value) return
    try {
      const requested = performance.now()
      const record = await lawIndex(lawId)
      const answered = performance.now()
      // Deserialising a large index blocks the page; let the text paint first.
      await afterNextFrame()
      const started = performance.now()
      indices.value[lawId] = markRaw(loadLawIndex(record.json_data))
      // Read by the reader benchmark.
      performance.measure('law-index-fetch', { start: requested, end: answered })
      performance.measure('law-index-load', { start: started, end: performance.now() })
    }
    catch (error) {
      logRejection('law_index', error)
    }
  }

  return { lawContents, indices, arrayTree, fetchLawContent, fetchLawIndex, sortLaws }
})
