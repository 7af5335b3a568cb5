// The reader keeps its place: the element at the top of the text's view stays where it is on the
// screen whenever the layout above it changes (a large table adding its rows after the first
// paint, a long subdivision shown whole, the virtual scroller measuring the items it draws), after
// a jump and after the user's own scrolling alike, for as long as the text is shown. The web
// view's own scroll anchoring (a feature WebKitGTK leaves off) was tried: it lets the text slide
// in a box that scrolls, as the text's boxes do.

interface Mark {
  element: Element
  /** Its top in the box's content, from the content's start (px). */
  at: number
}

export interface PlaceKeeper {
  /** Corrects for what changed since the last call, then takes the place anew if the user moved. */
  settle: () => void
  /** Brings the element to the top of the view, as the place to keep. */
  alignTop: (element: Element) => void
  /** Ends the keeping. */
  stop: () => void
}

/** The list entry (a subdivision) at height `y` of the window, or the first below it. */
function entryAt(content: Element, y: number): Element | undefined {
  const entries = content.querySelectorAll('li[id]')
  let low = 0
  let high = entries.length
  while (low < high) {
    const middle = (low + high) >> 1
    if (entries[middle].getBoundingClientRect().bottom <= y) low = middle + 1
    else high = middle
  }
  return entries[low]
}

/**
 * Keeps the place in `box`, whose text is `content`: on every scroll of the box, on every change
 * of the content's size, and at once after every change of its elements, in the same task, so
 * that neither a frame nor a script ever sees the text moved.
 */
export function keepPlace(box: HTMLElement, content: HTMLElement): PlaceKeeper {
  // The element at the top of the view, and its entry should the element be drawn anew.
  let marks: Mark[] = []
  let expected = box.scrollTop
  const boxTop = () => box.getBoundingClientRect().top
  const position = (element: Element, top = boxTop()) => element.getBoundingClientRect().top - top + box.scrollTop

  function take() {
    const view = box.getBoundingClientRect()
    const y = Math.max(view.top, 0) + 1
    const entry = entryAt(content, y)
    if (!entry) {
      marks = []
      return
    }
    const left = entry.getBoundingClientRect().left
    const hit = document.elementFromPoint(left + 24, y)
    const element = hit && hit !== entry && entry.contains(hit) ? hit : undefined
    const top = view.top
    marks = [element, entry].filter(e => e !== undefined).map(e => ({ element: e, at: position(e, top) }))
  }

  function settle() {
    // Moved otherwise than by a correction: by the user, a jump, or the end of the text.
    const moved = Math.abs(box.scrollTop - expected) >= 1
    const mark = marks.find(m => m.element.isConnected)
    const shift = mark ? position(mark.element) - mark.at : 0
    if (Math.abs(shift) >= 1) box.scrollTop += shift
    expected = box.scrollTop
    if (moved || !mark) take()
    else if (Math.abs(shift) >= 1) marks = marks.filter(m => m.element.isConnected).map(m => ({ element: m.element, at: position(m.element) }))
  }

  const resizes = new ResizeObserver(settle)
  resizes.observe(content)
  const changes = new MutationObserver(settle)
  // Of the attributes, those that move the text (the virtual scroller places its items by style).
  changes.observe(content, { childList: true, subtree: true, characterData: true, attributeFilter: ['style', 'class'] })
  box.addEventListener('scroll', settle, { passive: true })
  take()
  return {
    settle,
    alignTop: (element) => {
      box.scrollTop += element.getBoundingClientRect().top - boxTop()
      expected = box.scrollTop
      marks = [{ element, at: position(element) }]
    },
    stop: () => {
      resizes.disconnect()
      changes.disconnect()
      box.removeEventListener('scroll', settle)
    },
  }
}

/** The nearest ancestor that scrolls vertically, else the document's scrolling element. */
export function scrollBox(element: Element | null): HTMLElement | null {
  for (let node = element?.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY
    if (overflow === 'auto' || overflow === 'scroll') return node
  }
  return document.scrollingElement as HTMLElement | null
}
