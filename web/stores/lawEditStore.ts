import { defineStore } from 'pinia'
import { ref } from 'vue'
import type { Subdivision } from '@/api/records'

export type { Subdivision }

/** The law open in the editor; `id` -1 means none. */
export interface editLaw {
  id: number
  title: string
  items: Subdivision[]
}

const noLaw = (): editLaw => ({ id: -1, title: '', items: [] })
// Subdivisions hold only texts and numbers, so a copy of each record is a deep copy.
const copyItems = (items: Subdivision[]) => items.map((item) => ({ ...item }))

/** Laws being edited, in memory only: never saved and never sent to the native side. */
export const useLawEditStore = defineStore('lawEdit', () => {
  const lawContents = ref<Record<number, Subdivision[]>>({})
  const lawNames = ref<Record<number, string>>({})
  const current = ref<editLaw>(noLaw())

  /** A new empty law named "Unbenannt", keyed by the current time in milliseconds. */
  function newLaw(): number {
    let id = Date.now()
    // Two laws made within one millisecond must not share an id and overwrite each other.
    while (id in lawNames.value) id += 1
    lawNames.value[id] = 'Unbenannt'
    lawContents.value[id] = []
    return id
  }

  /** Saves and closes the current law, then opens a copy of `lawId` for editing. */
  function loadLaw(lawId: number): void {
    if (current.value.id !== -1) {
      save()
      clear()
    }
    if (!(lawId in lawNames.value)) return
    current.value = {
      id: lawId,
      title: lawNames.value[lawId],
      items: copyItems(lawContents.value[lawId] ?? []),
    }
  }

  function addSubdivision(lawId: number, subdivision: Subdivision): void {
    ;(lawContents.value[lawId] ??= []).push(subdivision)
  }

  /** Replaces the subdivision with the same id; a subdivision the law lacks is not added. */
  function alterSubdivision(lawId: number, subdivision: Subdivision): void {
    const list = lawContents.value[lawId]
    const index = list?.findIndex((item) => item.id === subdivision.id) ?? -1
    if (index !== -1) list[index] = subdivision
  }

  function save(): void {
    const { id, title, items } = current.value
    if (id === -1) return
    lawNames.value[id] = title
    lawContents.value[id] = copyItems(items)
  }

  function clear(): void {
    current.value = noLaw()
  }

  return { lawContents, lawNames, current, newLaw, loadLaw, addSubdivision, alterSubdivision, save, clear }
})
