import type { BookmarkDict, LawDict, VisitedPage } from '@/api/records'
import type { NavigationDrawerItem } from '@/components/base/disclosure/navigationDrawerItem'

export const recentEntries = (pages: VisitedPage[]): NavigationDrawerItem[] =>
  pages.slice(0, 4).map((p) => ({ name: p.name, to: p.path, label: p.label }))

/** Set bookmarks in ascending order of law id. */
export const bookmarkEntries = (bookmarks: BookmarkDict, laws: LawDict): NavigationDrawerItem[] =>
  Object.entries(bookmarks)
    .filter(([, set]) => set)
    .map(([id]) => Number(id))
    .sort((a, b) => a - b)
    .map((id) => ({ name: 'law-id', to: `/law/${id}`, label: laws[id]?.abbr ?? '' }))

export const libraryEntries: NavigationDrawerItem[] = [{ name: 'laws', to: '/laws' }]
