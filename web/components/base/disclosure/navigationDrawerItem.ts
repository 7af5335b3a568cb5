/** One link of a navigation section or of the history list. */
export interface NavigationDrawerItem {
  /** A route name; its display name labels the link when `label` is empty. */
  name: string
  to: string
  label?: string
}
