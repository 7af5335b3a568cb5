/**
 * Marks the root element with how the focus last arrived (`data-focus-by`: "keyboard" or
 * "pointer"), so that a focus moved by script (a route change, a shortcut) shows its ring only
 * after a key press. WebKit's :focus-visible stays off after a click until the Tab key moves the
 * focus, even when a shortcut moves it; and a key press that does not move the focus (scrolling
 * the page) must not draw a ring around the page either, so the mark changes on focus only.
 */
export function trackFocusOrigin(root: HTMLElement = document.documentElement): void {
  let last: 'keyboard' | 'pointer' = 'pointer'
  window.addEventListener('keydown', () => (last = 'keyboard'), true)
  window.addEventListener('pointerdown', () => (last = 'pointer'), true)
  window.addEventListener('focusin', () => (root.dataset.focusBy = last), true)
}
