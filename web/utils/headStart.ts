/**
 * Work that may begin before it is needed (while the splash page waits for the core) and that the
 * first one to need it takes over; everyone after that runs it afresh, as without a head start.
 */
export interface HeadStart<T> {
  /** Begins the work unless it has begun or been taken. */
  start(): void
  /** The work begun early, once; a fresh run of it otherwise. */
  take(): Promise<T>
}

export function headStart<T>(work: () => Promise<T>): HeadStart<T> {
  let early: Promise<T> | null = null
  let taken = false
  return {
    start() {
      if (!early && !taken) early = work()
    },
    take() {
      const running = early
      early = null
      taken = true
      return running ?? work()
    },
  }
}
