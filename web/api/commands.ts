import { invoke, invokeUnparsed } from '../shell/core'
import type {
  Bookmark,
  Collection,
  DatabaseStats,
  Law,
  Subdivision,
  VisitedPage,
} from './records'

// One typed function per native command; stores call these, never `invoke`.

export const lawAll = (page: number, limit: number) => invoke<Law[]>('law_all', { page, limit })

export const lawFromId = (id: number) => invoke<Law>('law_from_id', { id })

export const setBookmarkForLawId = (lawId: number, bookmark: boolean) =>
  invoke<Bookmark>('set_bookmark_for_law_id', { lawId, bookmark })

export const lawBookmarks = () => invoke<Law[]>('law_bookmarks')

// Unparsed: a long law's text is read as it arrives (readList), its start shown first.
export const subdivisionsFromLawId = (lawId: number) => invokeUnparsed('subdivisions_from_law_id', { lawId })

export const lawCollections = () => invoke<Collection[]>('law_collections')

export const lawCollection = (collectionId: number) => invoke<Law[]>('law_collection', { collectionId })

export const historyLatest = (limit: number) => invoke<VisitedPage[]>('history_latest', { limit })

export const historyPush = (page: Omit<VisitedPage, 'timestamp'>) =>
  invoke<VisitedPage>('history_push', {
    name: page.name,
    label: page.label,
    path: page.path,
    query: page.query,
  })

export const resourceInfo = () => invoke<DatabaseStats>('resource_info')

export const prodInfo = () => invoke<DatabaseStats>('prod_info')

export const dbErr = () => invoke<string>('db_err')

export const lawFromSearchQuery = (page: number, limit: number, searchQuery: string) =>
  invoke<Law[]>('law_from_search_query', { page, limit, searchQuery })

// Unparsed: a long law's index is megabytes, read by the search worker rather than the page.
export const lawIndex = (lawId: number) => invokeUnparsed('law_index', { lawId })

export const locationFromLawId = (lawId: number) =>
  invoke<{ periodical: string; cite: string; law: number }>('location_from_law_id', { lawId })

/** Clears the user data; only the reset card calls it. */
export const reset = () => invoke<true>('reset')

/** Writes a failed call to the console as one line (stores then keep their contents). */
export function logRejection(command: string, reason: unknown): void {
  console.error(`${command} failed: ${reason instanceof Error ? reason.message : String(reason)}`)
}
