import { describe, expect, it, vi } from 'vitest'
import { handleRouteChange, queryText, type RouteChangeSteps } from '../routeChange'

function recorder(label: string | undefined) {
  const order: string[] = []
  const steps: RouteChangeSteps = {
    resetTopBar: () => order.push('reset'),
    lawLabel: vi.fn(async () => {
      order.push('label')
      return label
    }),
    recordVisit: vi.fn(async () => order.push('record')),
    focusMain: () => order.push('focus'),
  }
  return { order, steps }
}

const route = (name: string, path: string, params = {}, query = {}) => ({ name, path, params, query })

describe('handleRouteChange', () => {
  it('labels a law page with its abbreviation, in the order reset, label, record, focus', async () => {
    const { order, steps } = recorder('BGB')
    await handleRouteChange(route('law-id', '/law/42', { id: '42' }), steps)
    expect(order).toEqual(['reset', 'label', 'record', 'focus'])
    expect(steps.lawLabel).toHaveBeenCalledWith('42')
    expect(steps.recordVisit).toHaveBeenCalledWith({ name: 'law-id', path: '/law/42', label: 'BGB', query: '' })
  })

  it('records other pages with an empty label and the path as navigated', async () => {
    const { order, steps } = recorder('')
    await handleRouteChange(route('settings', '/settings/', {}, { a: '1', b: ['x', 'y'] }), steps)
    expect(order).toEqual(['reset', 'record', 'focus'])
    expect(steps.recordVisit).toHaveBeenCalledWith({ name: 'settings', path: '/settings/', label: '', query: 'a=1&b=x&b=y' })
  })

  it('records no visit and keeps the focus when the law header is missing', async () => {
    const { order, steps } = recorder(undefined)
    await expect(handleRouteChange(route('law-id', '/law/7', { id: '7' }), steps)).rejects.toThrow('7')
    expect(order).toEqual(['reset', 'label'])
  })

  it('does not wait for the visit to be recorded before moving the focus', async () => {
    const { order, steps } = recorder('')
    steps.recordVisit = () => new Promise(() => {})
    await handleRouteChange(route('laws', '/laws'), steps)
    expect(order).toEqual(['reset', 'focus'])
  })

  it('records and focuses only the page on screen when the next route comes before a law\'s label', async () => {
    const { order, steps } = recorder('BGB')
    let label = (_: string) => {}
    steps.lawLabel = () => new Promise(done => (label = done))
    const left = handleRouteChange(route('law-id', '/law/1', { id: '1' }), steps)
    const first = label
    const shown = handleRouteChange(route('law-id', '/law/2', { id: '2' }), steps)
    label('GG')
    first('StGB')
    await Promise.all([left, shown])
    expect(order).toEqual(['reset', 'reset', 'record', 'focus'])
    expect(steps.recordVisit).toHaveBeenCalledTimes(1)
    expect(steps.recordVisit).toHaveBeenCalledWith({ name: 'law-id', path: '/law/2', label: 'GG', query: '' })
  })

  it('ignores a route without a name', async () => {
    const { order, steps } = recorder('')
    await handleRouteChange(route('', '/nowhere'), steps)
    expect(order).toEqual([])
  })

  it('writes an empty query as empty text', () => {
    expect(queryText({})).toBe('')
  })
})
