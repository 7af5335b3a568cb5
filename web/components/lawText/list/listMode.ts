export type ListMode = 'virtual' | 'all' | 'pages'

export const ALL_ITEMS = 'vollständig'
const DEFAULT_PAGE_SIZE = 50

/** The scroller wins over the page size; "vollständig" shows every item. */
export function listMode(virtualScroller: boolean, paginationLimit: string): ListMode {
  if (virtualScroller) return 'virtual'
  return paginationLimit === ALL_ITEMS ? 'all' : 'pages'
}

/** The page size of the paged mode; a value that is no positive number falls back to 50. */
export function pageSize(paginationLimit: string): number {
  const n = Number.parseInt(paginationLimit, 10)
  return Number.isFinite(n) && n > 0 ? n : DEFAULT_PAGE_SIZE
}

export function pageCount(itemCount: number, size: number): number {
  return Math.ceil(itemCount / size)
}

/** The page (from 1) that holds the item at a position (from 0). */
export function pageOfPosition(position: number, size: number): number {
  return Math.ceil((position + 1) / size)
}

/** Items are never estimated below this height (pixels). */
export const MIN_ITEM_SIZE = 32
// Markup characters per pixel of height, from the official laws: about 6 for running text.
const MARKUP_PER_PIXEL = 6

/**
 * The virtual scroller's estimate of an item's height before it is measured. From the length of
 * its markup, so that a long first item is not taken for a short one, which would draw the
 * twenty items after it only to drop them again once it has been measured.
 */
export function estimatedHeight(item: { content: string } | undefined): number {
  return Math.max(MIN_ITEM_SIZE, Math.round((item?.content.length ?? 0) / MARKUP_PER_PIXEL))
}
