import { restartedPath } from '@/shell/restart'
import { scrollBox } from './keepPlace'

// Where the reader is in a law, kept for the page loaded again after its process ended: the
// session's storage outlives the process (it is kept for the window), a page's state does not.
const KEY = 'quendal.readingPlace'
const SETTLE_MS = 250

export interface ReadingPlace {
  /** The path of the law's page. */
  path: string
  /** The subdivision the reader was at. */
  id: number
}

/** The place kept for this path, if any. */
export function keptPlace(path: string): number | undefined {
  try {
    const place = JSON.parse(sessionStorage.getItem(KEY) ?? 'null') as Partial<ReadingPlace> | null
    return place?.path === path && typeof place.id === 'number' ? place.id : undefined
  } catch {
    return undefined
  }
}

let restored = false

/**
 * The place to go back to, once: only for the law the page was loaded again at after its process
 * ended, and only when that law is first shown.
 */
export function placeToRestore(path: string): number | undefined {
  if (restored || restartedPath() !== path) return undefined
  restored = true
  return keptPlace(path)
}

/** The subdivisions' list entries (the only ones with an id), in the order of the text. */
const entries = (list: Element) => list.querySelectorAll<HTMLElement>('li[id]')

/** The first entry whose end lies below the top of the box that scrolls it. */
export function topEntry(list: Element): HTMLElement | undefined {
  const all = entries(list)
  if (all.length === 0) return undefined
  const top = Math.max(0, scrollBox(all[0])?.getBoundingClientRect().top ?? 0)
  let low = 0
  let high = all.length - 1
  while (low < high) {
    const middle = (low + high) >> 1
    if (all[middle].getBoundingClientRect().bottom > top) high = middle
    else low = middle + 1
  }
  return all[low]
}

/**
 * Keeps the place of the law shown at `path` while the reader scrolls or moves the focus: the
 * focused subdivision, or else the one at the top of the view. Answers the function that stops it.
 */
export function keepReadingPlace(path: string): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined
  let focused: HTMLElement | undefined
  const note = () => {
    timer = undefined
    const list = document.getElementById('LawTextList')
    if (!list || location.pathname !== path) return
    const entry = focused?.isConnected ? focused : topEntry(list)
    if (entry) sessionStorage.setItem(KEY, JSON.stringify({ path, id: Number(entry.id) } satisfies ReadingPlace))
  }
  const later = () => {
    clearTimeout(timer)
    timer = setTimeout(note, SETTLE_MS)
  }
  const onScroll = () => {
    focused = undefined
    later()
  }
  const onFocus = (event: FocusEvent) => {
    const entry = event.target instanceof Element ? event.target.closest<HTMLElement>('li[id]') : null
    if (!entry || !document.getElementById('LawTextList')?.contains(entry)) return
    focused = entry
    later()
  }
  window.addEventListener('scroll', onScroll, { capture: true, passive: true })
  window.addEventListener('focusin', onFocus, true)
  return () => {
    clearTimeout(timer)
    window.removeEventListener('scroll', onScroll, true)
    window.removeEventListener('focusin', onFocus, true)
  }
}
