import { defineStore } from 'pinia'
import { ref } from 'vue'
import {
  lawAll,
  lawBookmarks,
  lawCollection,
  lawCollections,
  lawFromId,
  logRejection,
  setBookmarkForLawId,
} from '@/api/commands'
import type { Bookmark, BookmarkDict, Collection, CollectionDict, Law, LawDict } from '@/api/records'
import { LogLevel, useLogStore } from './logStore'

export type { Bookmark, BookmarkDict, Collection, CollectionDict, Law, LawDict }

export const useLawInfoStore = defineStore('lawInfo', () => {
  const laws = ref<LawDict>({})
  const bookmarks = ref<BookmarkDict>({})
  const collections = ref<Collection[]>([])
  // Whether `law_collections` has answered: until then an empty list means "not known yet".
  const collectionsAnswered = ref(false)
  const collectionLaws = ref<CollectionDict>({})

  function log(message: string) {
    useLogStore().addLog({ origin: 'lawInfoStore', message, time: Date.now(), level: LogLevel.INFO })
  }

  /** Stores a law with `is_set` taken from the bookmark map as it is now. */
  function keep(law: Law) {
    laws.value[law.id] = { ...law, is_set: bookmarks.value[law.id] ?? false }
  }

  async function fetchLawInfoBookmarks(): Promise<void> {
    if (Object.keys(bookmarks.value).length > 0) return
    log('fetchLawInfoBookmarks')
    try {
      const answer = await lawBookmarks()
      for (const law of answer) {
        bookmarks.value[law.id] = true
        laws.value[law.id] = { ...law, is_set: true }
      }
    }
    catch (error) {
      logRejection('law_bookmarks', error)
    }
  }

  async function fetchLawInfo(id: number | string): Promise<void> {
    const lawId = Number(id)
    if (lawId in laws.value) return
    log(`fetchLawInfo${lawId}`)
    await fetchLawInfoBookmarks()
    try {
      keep(await lawFromId(lawId))
    }
    catch (error) {
      logRejection('law_from_id', error)
    }
  }

  /** Completes once `law_all` is sent; the laws arrive later. */
  async function fetchLawInfoList(page: number, limit: number): Promise<void> {
    log(`fetchLawInfoList${page}-${limit}`)
    await fetchLawInfoBookmarks()
    lawAll(page, limit).then(answer => answer.forEach(keep), error => logRejection('law_all', error))
  }

  /** Completes once the request is sent. */
  function toggleLawInfoBookmark(lawId: number): Promise<void> {
    log(`toggleLawInfoBookmark ${lawId}`)
    setBookmarkForLawId(lawId, !(bookmarks.value[lawId] ?? false)).then((answer) => {
      bookmarks.value[answer.law] = answer.is_set
      const law = laws.value[answer.law]
      if (law) law.is_set = answer.is_set
    }, error => logRejection('set_bookmark_for_law_id', error))
    return Promise.resolve()
  }

  /** Completes once the request is sent. */
  function fetchAvailableLawInfoCollections(): Promise<void> {
    if (collections.value.length > 0) return Promise.resolve()
    log('fetchAvailableLawInfoCollections')
    lawCollections().then((answer) => {
      collections.value.push(...answer)
      collectionsAnswered.value = true
    }, (error) => {
      logRejection('law_collections', error)
      collectionsAnswered.value = true
    })
    return Promise.resolve()
  }

  async function fetchCollectionLaws(collectionId: number): Promise<void> {
    log('fetchCollectionLaws')
    try {
      const answer = await lawCollection(collectionId)
      collectionLaws.value[collectionId] = answer.map(law => law.id)
      answer.forEach(keep)
    }
    catch (error) {
      logRejection('law_collection', error)
    }
  }

  return {
    laws,
    bookmarks,
    collections,
    collectionsAnswered,
    collectionLaws,
    fetchLawInfo,
    fetchLawInfoList,
    fetchLawInfoBookmarks,
    toggleLawInfoBookmark,
    fetchAvailableLawInfoCollections,
    fetchCollectionLaws,
  }
})
