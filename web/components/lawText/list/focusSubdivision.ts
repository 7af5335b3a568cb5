// About a second of frames: the virtual scroller draws an entry a frame or two after it was asked
// to scroll there, a page change on the next render.
const FRAMES = 60

/**
 * Brings a subdivision's list entry into view and focuses it as soon as the text list shows it;
 * an entry that does not appear within about a second is left alone.
 */
export function focusSubdivision(id: number, frames = FRAMES): void {
  const element = document.getElementById(String(id))
  if (element) {
    element.scrollIntoView()
    element.focus()
  }
  else if (frames > 0) {
    requestAnimationFrame(() => focusSubdivision(id, frames - 1))
  }
}
