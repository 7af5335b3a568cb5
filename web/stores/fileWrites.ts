const queues = new Map<string, Promise<void>>()

/**
 * Runs writes of one file one after the other, so the file always ends with
 * the state of the last change, even when keystrokes start writes faster than they finish.
 */
export function queueWrite(file: string, write: () => Promise<void>): Promise<void> {
  const next = (queues.get(file) ?? Promise.resolve()).then(write)
  const settled = next.catch(() => {})
  queues.set(file, settled)
  return next
}
