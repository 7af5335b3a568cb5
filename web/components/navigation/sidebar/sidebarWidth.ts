/** Windows this narrow or narrower show the sidebar collapsed. */
export const COLLAPSE_WIDTH = 768

export const collapsedForWidth = (innerWidth: number): boolean => innerWidth <= COLLAPSE_WIDTH
