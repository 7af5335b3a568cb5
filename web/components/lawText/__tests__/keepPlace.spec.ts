import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { keepPlace, type PlaceKeeper } from '../list/keepPlace'

const rect = (top: number, height: number) => ({ top, bottom: top + height, left: 0, right: 500, width: 500, height, x: 0, y: top }) as DOMRect

/** Entries of the given heights in a box 700 px high at the window's top, laid out by hand. */
function layout(heights: number[]) {
  document.body.innerHTML = `<div id="box"><section id="text"><ul>${heights.map((_, i) => `<li id="${i + 1}"></li>`).join('')}</ul></section></div>`
  const box = document.getElementById('box')!
  let scrolled = 0
  Object.defineProperty(box, 'scrollTop', { get: () => scrolled, set: (v: number) => (scrolled = Math.max(0, v)) })
  box.getBoundingClientRect = () => rect(0, 700)
  document.querySelectorAll('li').forEach((li, i) => {
    li.getBoundingClientRect = () => rect(heights.slice(0, i).reduce((a, b) => a + b, 0) - scrolled, heights[i])
  })
  const top = (id: number) => document.getElementById(String(id))!.getBoundingClientRect().top
  return { heights, box, top, content: document.getElementById('text')! }
}

describe('keepPlace', () => {
  let keeper: PlaceKeeper | undefined
  beforeEach(() => {
    vi.stubGlobal('ResizeObserver', class { observe() {} disconnect() {} })
    document.elementFromPoint = () => null
  })
  afterEach(() => {
    keeper?.stop()
    vi.unstubAllGlobals()
  })

  it.each([
    ['after a jump, the table above growing by 65,000 px', 0, 65_000, 0],
    ['after the user\'s step of 40 px, the table above growing', 40, 65_000, 0],
    ['after the user\'s step, the table above shrinking', 40, -100, 0],
    ['the entry at the top itself growing below its top', 40, 0, 500],
  ])('keeps the entry at the top in its place on the screen: %s', (_, step, above, itself) => {
    const { heights, box, top, content } = layout([300, 300, 300, 300, 300, 300])
    box.scrollTop = 600 // a jump: entry 3 at the top
    keeper = keepPlace(box, content)
    box.scrollTop += step
    box.dispatchEvent(new Event('scroll'))
    const before = top(3)
    heights[1] += above
    heights[2] += itself
    keeper.settle()
    expect(top(3)).toBe(before)
    // Its own scroll event changes nothing more.
    box.dispatchEvent(new Event('scroll'))
    heights[0] += 1000
    keeper.settle()
    expect(top(3)).toBe(before)
  })

  it('takes the place anew when the user has scrolled, from where the step has left the view', () => {
    const { heights, box, top, content } = layout([300, 300, 300, 300, 300, 300])
    keeper = keepPlace(box, content)
    box.scrollTop = 1000
    box.dispatchEvent(new Event('scroll'))
    heights[0] += 5000
    keeper.settle()
    expect(top(4)).toBe(-100)
    expect(box.scrollTop).toBe(6000)
  })

  it('brings an element to the top and keeps it there', () => {
    const { heights, box, top, content } = layout([300, 300, 300, 300, 300, 300])
    keeper = keepPlace(box, content)
    keeper.alignTop(document.getElementById('5')!)
    expect(top(5)).toBe(0)
    heights[3] += 2000
    keeper.settle()
    expect(top(5)).toBe(0)
  })

  it('stops keeping once stopped', () => {
    const { heights, box, content } = layout([300, 300, 300])
    box.scrollTop = 300
    keeper = keepPlace(box, content)
    keeper.stop()
    heights[0] += 500
    box.dispatchEvent(new Event('scroll'))
    expect(box.scrollTop).toBe(300)
  })
})
