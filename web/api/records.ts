// Records as the native commands answer them (snake_case keys as on the wire).

export interface Law {
  id: number
  title: string
  abbr: string
  published: string
  footnote: string
  /** Set by the law information store from its bookmark map; never sent by the native side. */
  is_set?: boolean
}

export interface Bookmark {
  timestamp: number
  law: number
  is_set: boolean
}

export interface Collection {
  id: number
  name: string
}

export interface Subdivision {
  id: number
  description: string
  title: string
  content: string
  footnotes: string
  law: number
  parent: number
}

export interface VisitedPage {
  /** Absent on a visit that has not been recorded yet. */
  timestamp?: number
  name: string
  label: string
  path: string
  query: string
}

export interface BackendLawIndex {
  law: number
  json_data: string
}

export interface TableStats {
  name: string
  entry_count: string
  first_entry: string
  last_entry: string
}

export interface DatabaseStats {
  user_version: number
  schema_version: number
  tables: TableStats[]
}

/** A user database that could not be used: where it is kept, and what the new one took over. */
export interface ReplacedUserDatabase {
  kept_as: string
  bookmarks: number
  visits: number
}

/** The payload of "initDone" and "initErr"; `replaced` only after a start that replaced the user database. */
export interface InitEventPayload {
  message: string
  replaced?: ReplacedUserDatabase
}

// Maps by id; JS object keys are texts, so 42 and "42" address the same entry.
export type LawDict = Record<number, Law>
export type BookmarkDict = Record<number, boolean>
export type CollectionDict = Record<number, number[]>
