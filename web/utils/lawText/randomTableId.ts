/** A random id below 2^53, so it survives as a JS number and in element ids. */
export function randomTableId(): number {
  const [high, low] = crypto.getRandomValues(new Uint32Array(2))
  return (high & 0x1FFFFF) * 0x100000000 + low
}
