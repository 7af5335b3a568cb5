import { afterEach, describe, expect, it } from 'vitest'
import { holding, holdInView, releaseHold } from '../list/holdInView'

const frame = () => new Promise(done => requestAnimationFrame(done))
const rect = (top: number) => ({ top, bottom: top + 10, left: 0, right: 0, width: 0, height: 10, x: 0, y: top }) as DOMRect

/** An entry `offset` pixels down a box at the window's top; growing content above moves it down. */
function layout(offset: number) {
  const state = { offset, busy: true, maxScroll: Infinity }
  let top = 0
  const box = {
    get scrollTop() { return top },
    set scrollTop(value: number) { top = Math.min(Math.max(0, value), state.maxScroll) },
    getBoundingClientRect: () => rect(0),
  } as unknown as HTMLElement
  document.body.innerHTML = '<li id="42"></li>'
  document.getElementById('42')!.getBoundingClientRect = () => rect(state.offset - top)
  return { state, box, start: () => holdInView({ id: '42', box: () => box, busy: () => state.busy }) }
}

describe('holdInView', () => {
  afterEach(releaseHold)

  it('keeps the entry at the top while content above it grows, and lets go once it has settled', async () => {
    const { state, box, start } = layout(5000)
    start()
    expect(box.scrollTop).toBe(5000)
    state.offset = 9000
    await frame()
    expect(box.scrollTop).toBe(9000)
    state.busy = false
    for (let i = 0; i < 25; i++) await frame()
    expect(holding()).toBe(false)
  })

  it.each(['keydown', 'wheel', 'pointerdown'])('lets go at the user\'s first %s', async (input) => {
    const { state, box, start } = layout(5000)
    start()
    window.dispatchEvent(new Event(input))
    state.offset = 9000
    await frame()
    expect(box.scrollTop).toBe(5000)
    expect(holding()).toBe(false)
  })

  it('lets go when the focus moves elsewhere, not when it moves into the entry', async () => {
    const { start } = layout(5000)
    document.body.insertAdjacentHTML('beforeend', '<button id="away"></button>')
    document.getElementById('42')!.insertAdjacentHTML('beforeend', '<button id="inside"></button>')
    start()
    document.getElementById('inside')!.focus()
    expect(holding()).toBe(true)
    document.getElementById('away')!.focus()
    expect(holding()).toBe(false)
  })

  it('asks for an entry that is not drawn yet, and settles at the end of the text', async () => {
    const { state, box } = layout(5000)
    state.maxScroll = 3000
    state.busy = false
    document.body.innerHTML = ''
    let asked = 0
    holdInView({ id: '42', box: () => box, busy: () => false, reveal: () => asked++ })
    await frame()
    expect(asked).toBe(2)
    document.body.innerHTML = '<li id="42"></li>'
    document.getElementById('42')!.getBoundingClientRect = () => rect(state.offset - box.scrollTop)
    for (let i = 0; i < 25; i++) await frame()
    expect(box.scrollTop).toBe(3000)
    expect(holding()).toBe(false)
  })
})
