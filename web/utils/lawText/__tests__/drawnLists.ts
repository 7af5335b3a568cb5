/** The lists drawn below an element that are its own: `own` is the list, cell or null above them. */
export const drawnListsOf = (element: Element, own: Element | null): Element[] =>
  [...element.querySelectorAll('dl')].filter(dl => dl.parentElement!.closest('dl, td, th') === own)

/** The terms a drawn list shows, with the lists drawn in its items nested as they are. */
export function drawnEnumerators(list: Element): unknown[] {
  return [...list.children].flatMap<unknown>(child =>
    child.tagName === 'DT' ? [child.textContent!.trim()] : drawnListsOf(child, list).map(drawnEnumerators))
}
