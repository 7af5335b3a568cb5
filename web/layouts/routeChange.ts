import type { LocationQuery } from 'vue-router'
import type { VisitedPage } from '../api/records'

export interface RouteChangeSteps {
  resetTopBar(): void
  /** The abbreviation of the law, or undefined when its header could not be fetched. */
  lawLabel(id: string): Promise<string | undefined>
  recordVisit(page: Omit<VisitedPage, 'timestamp'>): Promise<unknown>
  focusMain(): void
}

/** What the frame reads of a route. */
export interface RouteSnapshot {
  name?: string | symbol | null
  path: string
  query: LocationQuery
  params: object
}

/** The route's query parameters as URL query text ("" without any). */
export function queryText(query: LocationQuery): string {
  const params = new URLSearchParams()
  for (const [key, value] of Object.entries(query)) {
    for (const v of [value].flat()) params.append(key, v ?? '')
  }
  return params.toString()
}

// Counts the route changes: one whose label arrives after the next change has begun records no
// visit and moves no focus, which are the page's on screen.
let changes = 0

/**
 * Runs on every route change of the frame: reset the top bar before the page
 * configures it, label the visit, record it without waiting, focus `main`.
 */
export async function handleRouteChange(
  route: RouteSnapshot,
  steps: RouteChangeSteps,
): Promise<void> {
  if (!route.name || !route.path) return
  const change = ++changes
  // Taken now: the route object moves on while the label is fetched.
  const visit = { name: String(route.name), path: route.path, label: '', query: queryText(route.query) }
  const id = String((route.params as Record<string, unknown>).id)
  steps.resetTopBar()
  if (visit.name === 'law-id') {
    const abbr = await steps.lawLabel(id)
    if (change !== changes) return
    // Reaches the page's global error reporting; no visit, no focus move.
    if (abbr === undefined) throw new Error(`No header for the law ${id}`)
    visit.label = abbr
  }
  void steps.recordVisit(visit)
  steps.focusMain()
}
