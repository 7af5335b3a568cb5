/**
 * Calls `operation`; on a failure with retries left, waits `delayMs`, then
 * tries again with one retry fewer and `factor` times the wait. The last
 * failure is passed on.
 */
export async function retryWithExponentialBackoff<T>(
  operation: () => Promise<T>,
  retries: number,
  delayMs: number,
  factor = 2,
): Promise<T> {
  try {
    return await operation()
  } catch (e) {
    if (retries <= 0) throw e
    await new Promise((resolve) => setTimeout(resolve, delayMs))
    return retryWithExponentialBackoff(operation, retries - 1, delayMs * factor, factor)
  }
}
