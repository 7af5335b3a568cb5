import { afterEach, describe, expect, it, vi } from 'vitest'

const KEPT = { path: '/law/7', id: 759 }

/** The module as a page loads it, restarted by the window or not, at `at`. */
async function load(restarted: boolean, at: string) {
  vi.resetModules()
  history.replaceState(null, '', at)
  vi.spyOn(performance, 'getEntriesByType').mockReturnValue([])
  window.__QUENDAL_RESTARTED__ = restarted
  return import('../list/readingPlace')
}

describe('the reading place kept for a page loaded again', () => {
  afterEach(() => {
    sessionStorage.clear()
    delete window.__QUENDAL_RESTARTED__
  })

  it.each([
    ['the law the page was loaded again at', true, '/law/7', KEPT.id],
    ['a page the window did not load again', false, '/law/7', undefined],
    ['a law the page was not loaded again at', true, '/law/8', undefined],
  ])('goes back once, only for %s', async (_, restarted, at, expected) => {
    sessionStorage.setItem('quendal.readingPlace', JSON.stringify(KEPT))
    const { placeToRestore } = await load(restarted, at)
    expect(placeToRestore(at)).toBe(expected)
    // Opened again later in the run, the law starts at its beginning.
    expect(placeToRestore(at)).toBeUndefined()
  })

  it('keeps the focused subdivision, else the one at the top of the view, and nothing for another page', async () => {
    const { keepReadingPlace, keptPlace } = await load(false, '/law/7')
    document.body.innerHTML = '<section id="LawTextList"><ul><li id="1" tabindex="-1"></li><li id="2" tabindex="-1"><button>x</button></li></ul></section>'
    const [first, second] = [...document.querySelectorAll('li')]
    first.getBoundingClientRect = () => ({ top: -200, bottom: -10 }) as DOMRect
    second.getBoundingClientRect = () => ({ top: -10, bottom: 300 }) as DOMRect
    const stop = keepReadingPlace('/law/7')
    vi.useFakeTimers()
    document.querySelector('button')!.focus()
    vi.advanceTimersByTime(300)
    expect(keptPlace('/law/7')).toBe(2)
    first.focus()
    vi.advanceTimersByTime(300)
    expect(keptPlace('/law/7')).toBe(1)
    window.dispatchEvent(new Event('scroll'))
    vi.advanceTimersByTime(300)
    expect(keptPlace('/law/7')).toBe(2)
    expect(keptPlace('/law/8')).toBeUndefined()
    stop()
    vi.useRealTimers()
  })
})
