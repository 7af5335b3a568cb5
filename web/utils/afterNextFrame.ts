/** Settles once the next frame has been drawn (its callback, then the task after it). */
export const afterNextFrame = (): Promise<void> =>
  new Promise(done => requestAnimationFrame(() => setTimeout(done, 0)))
