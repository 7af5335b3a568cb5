/** Up to nine base-36 characters of a random number, for element ids. */
export function randomSuffix(): string {
  return Math.random().toString(36).slice(2, 11)
}
