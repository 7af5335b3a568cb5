import { describe, expect, it } from 'vitest'
import { router } from '../index'

describe('route table', () => {
  it.each([
    ['/', 'index'],
    ['/splashscreen', 'splashscreen'],
    ['/laws', 'laws'],
    ['/lawOverview', 'lawOverview'],
    ['/lawScope/europe', 'lawScope-europe'],
    ['/lawScope/germany', 'lawScope-germany'],
    ['/lawScope/nrw', 'lawScope-nrw'],
    ['/lawScope/search', 'lawScope-search'],
    ['/bookmarks', 'bookmarks'],
    ['/law/42', 'law-id'],
    ['/law/edit', 'law-edit'],
    ['/history', 'history'],
    ['/settings', 'settings'],
    ['/settings/', 'settings'],
    ['/dashboard', 'dashboard'],
    ['/imprint', 'imprint'],
  ])('%s is the route %s', (path, name) => {
    const route = router.resolve(path)
    expect(route.name).toBe(name)
    expect(route.path).toBe(path)
  })

  it('gives the reader its id as text and only the splash page no layout', () => {
    expect(router.resolve('/law/42').params).toEqual({ id: '42' })
    const withoutLayout = router.getRoutes().filter((r) => r.meta.layout === false).map((r) => r.name)
    expect(withoutLayout).toEqual(['splashscreen'])
    expect(router.getRoutes()).toHaveLength(15)
  })
})
