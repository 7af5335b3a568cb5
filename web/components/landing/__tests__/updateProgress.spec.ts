import { describe, expect, it } from 'vitest'
import { applyDownloadEvent, progressPercentage } from '../update/updateProgress'

describe('progressPercentage', () => {
  it.each([
    [0, 1000, 0],
    [1, 1000, 0],
    [99, 1000, 0],
    [100, 1000, 10],
    [101, 1000, 10],
    [999, 1000, 90],
    // 99.96 % of the bytes: not yet done.
    [9996, 10_000, 90],
    [1073741823, 1073741824, 90],
    [1000, 1000, 100],
    [300, 1000, 30],
    [7, 70, 10],
    [1500, 1000, 100],
    [50, 0, 0],
  ])('%i of %i bytes shows %i %%', (downloaded, total, expected) => {
    expect(progressPercentage({ downloaded, total })).toBe(expected)
  })
})

describe('applyDownloadEvent', () => {
  it('sums chunks after the announced length and ignores the end notice', () => {
    let state = { downloaded: 0, total: 0 }
    state = applyDownloadEvent(state, { event: 'Started', data: { contentLength: 1000 } })
    state = applyDownloadEvent(state, { event: 'Progress', data: { chunkLength: 400 } })
    state = applyDownloadEvent(state, { event: 'Progress', data: { chunkLength: 250 } })
    state = applyDownloadEvent(state, { event: 'Finished' })
    expect(state).toEqual({ downloaded: 650, total: 1000 })
  })

  it('keeps the total at 0 when no length is announced', () => {
    const state = applyDownloadEvent({ downloaded: 0, total: 0 }, { event: 'Started', data: {} })
    expect(state.total).toBe(0)
    expect(progressPercentage(applyDownloadEvent(state, { event: 'Progress', data: { chunkLength: 9 } }))).toBe(0)
  })
})
