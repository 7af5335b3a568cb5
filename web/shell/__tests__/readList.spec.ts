import { afterEach, describe, expect, it, vi } from 'vitest'
import { readList } from '../core'

afterEach(() => vi.unstubAllGlobals())

// Items with what a scanner could take for structure: brackets, quotes and escapes in strings, and
// characters of more than one byte; more than are read in one piece after the start.
const items = Array.from({ length: 1100 }, (_, i) => ({
  id: i,
  content: `<s>{[${i}]} "„Würde“" "}]" \u00A7 ${'x'.repeat((i % 40) * 7)} 😀</s>\\`,
  parent: i % 3 === 0 ? -1 : i - 1,
}))
const text = JSON.stringify(items)
const bytes = new TextEncoder().encode(text)

/** An answer kept for fetching, served in pieces cut at `cuts` (byte offsets). */
function served(cuts: number[], body = bytes) {
  const edges = [0, ...cuts.filter(c => c > 0 && c < body.length), body.length]
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      for (let i = 1; i < edges.length; i++) controller.enqueue(body.slice(edges[i - 1], edges[i]))
      controller.close()
    },
  })
  vi.stubGlobal('fetch', vi.fn(async () => new Response(stream)))
  return { url: 'quendal://localhost/__answer/x' }
}

describe('readList', () => {
  it.each([
    ['in one piece', []],
    ['byte by byte over the first items', Array.from({ length: 900 }, (_, i) => i + 1)],
    ['inside escapes and characters of several bytes', [...text.matchAll(/\\|„|😀/g)].map(m => new TextEncoder().encode(text.slice(0, m.index)).length + 1)],
    ['in pieces of 97 bytes', Array.from({ length: 60 }, (_, i) => (i + 1) * 97)],
  ])('gives the first items once, then the whole list beginning with them: %s', async (_, cuts) => {
    const starts: unknown[][] = []
    const whole = await readList<typeof items[number]>(served(cuts), 5, (first) => { starts.push(first) })
    expect(whole).toEqual(items)
    expect(starts).toHaveLength(1)
    expect(starts[0].length).toBeGreaterThanOrEqual(5)
    expect(starts[0]).toEqual(items.slice(0, starts[0].length))
    starts[0].forEach((item, i) => expect(whole[i]).toBe(item))
  })

  it.each([
    ['fewer items than the start', JSON.stringify(items.slice(0, 3)), items.slice(0, 3), 0],
    ['as many items as the start', JSON.stringify(items.slice(0, 5)), items.slice(0, 5), 1],
    ['an empty list', ' [ ] ', [], 0],
  ])('reads %s', async (_, body, expected, calls) => {
    const onStart = vi.fn()
    expect(await readList(served([2], new TextEncoder().encode(body)), 5, onStart)).toEqual(expected)
    expect(onStart).toHaveBeenCalledTimes(calls)
  })

  it.each([
    ['cut short', text.slice(0, text.length - 40)],
    ['followed by more', `${text}{}`],
  ])('fails for an answer %s', async (_, body) => {
    await expect(readList(served([300], new TextEncoder().encode(body)), 5, () => {})).rejects.toThrow(SyntaxError)
  })

  it('fails when the kept answer cannot be fetched, and reads an answer that came whole', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('no such answer', { status: 404 })))
    await expect(readList({ url: 'quendal://localhost/__answer/gone' }, 5, () => {})).rejects.toThrow('404')
    expect(await readList({ json: text }, 5, () => {})).toEqual(items)
  })
})
