// WebKit has no scroll anchoring: after a jump, content above the target that is still drawing
// (a large table adds its rows a frame later, the virtual scroller measures the items it draws)
// would push the target down, out of view. A jump therefore holds its target at the top of its
// scroll box until the text has settled, or until the user scrolls, clicks, presses a key or the
// focus moves elsewhere.

/** Frames in a row without a correction and with nothing drawing, after which the text counts as settled. */
const SETTLED_FRAMES = 20
/** The longest a hold lasts (milliseconds), should something keep drawing for ever. */
const LONGEST = 5000
const USER_INPUT = ['wheel', 'pointerdown', 'touchstart', 'keydown'] as const

export interface HoldTarget {
  /** The element id of the entry to hold. */
  id: string
  /** The box that scrolls the entry. */
  box: () => HTMLElement | null | undefined
  /** Asks for the entry to be drawn near view while it is not drawn (the virtual scroller). */
  reveal?: () => void
  /** Whether content that can still change its height is drawing. */
  busy: () => boolean
}

let release: (() => void) | undefined

/** Ends the hold in place, if any. */
export function releaseHold(): void {
  release?.()
}

/** Whether a hold is in place (for tests). */
export function holding(): boolean {
  return release !== undefined
}

/** One step of a hold: moves the box so that the entry's top is at its top; answers whether anything moved. */
export function alignTop(entry: HTMLElement, box: HTMLElement): boolean {
  let moved = false
  const page = box === document.scrollingElement
  // The box itself in view first (the scroller sits inside the page, which scrolls too).
  if (!page) {
    const outer = box.getBoundingClientRect()
    if (outer.top < 0 || outer.top >= window.innerHeight) {
      box.scrollIntoView({ block: 'start' })
      moved = true
    }
  }
  const drift = entry.getBoundingClientRect().top - (page ? 0 : box.getBoundingClientRect().top)
  if (Math.abs(drift) >= 1) {
    const before = box.scrollTop
    box.scrollTop = before + drift
    // At the end of the text the box cannot scroll further; the entry stands lower then.
    moved ||= box.scrollTop !== before
  }
  return moved
}

/**
 * Brings the entry to the top of its box now and keeps it there, frame by frame, while the
 * content around it settles. A new hold ends the one before.
 */
export function holdInView(target: HoldTarget): void {
  release?.()
  const started = performance.now()
  let frame = 0
  let still = 0
  // Focus moving elsewhere (a screen reader's own navigation sends no key to the page) ends it too.
  const focusMoved = (event: FocusEvent) => {
    if (!(event.target instanceof Node) || !document.getElementById(target.id)?.contains(event.target)) stop()
  }
  const stop = () => {
    cancelAnimationFrame(frame)
    for (const name of USER_INPUT) window.removeEventListener(name, stop, true)
    window.removeEventListener('focusin', focusMoved, true)
    if (release === stop) release = undefined
  }
  const step = () => {
    const entry = document.getElementById(target.id)
    const box = target.box()
    let moved = true
    if (!entry || !box) target.reveal?.()
    else moved = alignTop(entry, box)
    still = moved || target.busy() ? 0 : still + 1
    if (still >= SETTLED_FRAMES || performance.now() - started > LONGEST) stop()
    else frame = requestAnimationFrame(step)
  }
  for (const name of USER_INPUT) window.addEventListener(name, stop, { capture: true, passive: true })
  window.addEventListener('focusin', focusMoved, true)
  release = stop
  step()
}

/** The nearest ancestor that scrolls vertically, else the document's scrolling element. */
export function scrollBox(element: Element | null): HTMLElement | null {
  for (let node = element?.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY
    if (overflow === 'auto' || overflow === 'scroll') return node
  }
  return document.scrollingElement as HTMLElement | null
}
