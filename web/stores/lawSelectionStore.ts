import { defineStore } from 'pinia'
import { ref } from 'vue'

/** The collection that the library shows; none for the whole library. */
export const useLawSelectionStore = defineStore('lawSelection', () => {
  const currentCollectionFilter = ref<number | undefined>(undefined)
  return { currentCollectionFilter }
})
