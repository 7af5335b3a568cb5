declare global {
  interface Window {
    /** Set by the window before the page's own scripts when it loaded the page again after its process ended. */
    __QUENDAL_RESTARTED__?: boolean
  }
}

/** Whether this document is the page loaded again after its process had ended. */
export const pageRestarted = (): boolean => typeof window !== 'undefined' && window.__QUENDAL_RESTARTED__ === true

/** The path the page was loaded again at, when it was. */
export function restartedPath(): string | undefined {
  if (!pageRestarted()) return undefined
  // The document's own address, also after the router has moved on.
  const loaded = performance.getEntriesByType('navigation')[0]?.name ?? location.href
  return new URL(loaded).pathname
}
