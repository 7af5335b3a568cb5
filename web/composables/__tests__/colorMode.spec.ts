import { afterEach, describe, expect, it, vi } from 'vitest'
import { COLOR_MODE_STORAGE_KEY, resetColorModeForTest, resolveColorMode, startColorMode, useColorMode } from '../colorMode'

function fakeSystem(scheme: 'dark' | 'light' | null) {
  const listeners: (() => void)[] = []
  const state = { scheme }
  vi.spyOn(window, 'matchMedia').mockImplementation((query: string) => ({
    matches: state.scheme !== null && query.includes(state.scheme),
    media: query,
    addEventListener: (_: string, cb: () => void) => listeners.push(cb),
    removeEventListener: () => {},
  }) as unknown as MediaQueryList)
  return { change(next: 'dark' | 'light') { state.scheme = next; listeners.forEach((cb) => cb()) } }
}

afterEach(() => {
  resetColorModeForTest()
  localStorage.clear()
  document.documentElement.className = ''
})

describe('resolveColorMode', () => {
  it.each([
    ['system', 'dark', 'dark'],
    ['system', 'light', 'light'],
    ['system', null, 'light'],
    ['light', 'dark', 'light'],
    ['dark', 'light', 'dark'],
  ] as const)('%s on a %s system gives %s', (preference, system, expected) => {
    expect(resolveColorMode(preference, system)).toBe(expected)
  })
})

describe('colour mode on the root element', () => {
  it('follows a dark system under "system" and its later change', () => {
    const system = fakeSystem('dark')
    startColorMode()
    expect(document.documentElement.classList.contains('dark')).toBe(true)
    system.change('light')
    expect(document.documentElement.classList.contains('light')).toBe(true)
    expect(document.documentElement.classList.contains('dark')).toBe(false)
  })

  it('a chosen preference replaces the class at once and is stored', () => {
    const system = fakeSystem('light')
    startColorMode()
    useColorMode().setPreference('dark')
    expect(document.documentElement.className).toBe('dark')
    expect(localStorage.getItem(COLOR_MODE_STORAGE_KEY)).toBe('dark')
    system.change('light')
    expect(document.documentElement.className).toBe('dark')
  })
})
