import { startSpan } from '@sentry/vue'

/** Traces the loading of a law ("Display Law"). */
export function traceLawDisplay<T>(lawId: number, load: () => T): T {
  return startSpan({ name: 'Display Law', op: 'law.init', attributes: { 'law.id': String(lawId) } }, load)
}

/**
 * Traces one in-law search and records how long it took, until its hits have arrived. What the
 * user typed stays on the machine: the trace carries only its length.
 */
export function traceLawSearch<T>(lawId: number, query: string, search: () => Promise<T>): Promise<T> {
  return startSpan(
    { name: 'Law Section search', op: 'law.search', attributes: { 'law.id': String(lawId), 'search.query_length': query.length } },
    async (span) => {
      const started = performance.now()
      try {
        return await search()
      } finally {
        span.setAttribute('search.duration_ms', performance.now() - started)
      }
    },
  )
}
