// About a second of frames: the virtual scroller draws an entry a frame or two after it was asked
// to scroll there, a page change on the next render.
const FRAMES = 60

/**
 * Focuses a subdivision's list entry as soon as the text list shows it; an entry that does not
 * appear within about a second is left alone. The list's jump brings the entry into view;
 * focusing does not scroll, so that it does not move the page away from that.
 */
export function focusSubdivision(id: number, frames = FRAMES): void {
  const element = document.getElementById(String(id))
  if (element)
    element.focus({ preventScroll: true })
  else if (frames > 0)
    requestAnimationFrame(() => focusSubdivision(id, frames - 1))
}
