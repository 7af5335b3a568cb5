import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useLawEditStore, type Subdivision } from '../lawEditStore'

const sub = (id: number, title = `T${id}`): Subdivision =>
  ({ id, description: `§ ${id}`, title, content: '<mp/>', footnotes: '', law: 0, parent: -1 })

describe('lawEditStore', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
  })

  it('starts empty with no current law', () => {
    const store = useLawEditStore()
    expect(store.lawContents).toEqual({})
    expect(store.lawNames).toEqual({})
    expect(store.current).toEqual({ id: -1, title: '', items: [] })
  })

  it('creates laws named "Unbenannt" keyed by the time, distinct within one millisecond', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000)
    const store = useLawEditStore()
    const first = store.newLaw()
    const second = store.newLaw()
    expect(first).toBe(1_700_000_000_000)
    expect(second).not.toBe(first)
    expect(store.lawNames).toEqual({ [first]: 'Unbenannt', [second]: 'Unbenannt' })
    expect(store.lawContents[second]).toEqual([])
  })

  it('edits a deep copy and writes it back only on save or when another law is loaded', () => {
    const store = useLawEditStore()
    const a = store.newLaw()
    const b = store.newLaw()
    store.addSubdivision(a, sub(1))
    store.loadLaw(a)
    expect(store.current).toEqual({ id: a, title: 'Unbenannt', items: [sub(1)] })

    store.current.title = 'Entwurf'
    store.current.items[0].title = 'geändert'
    expect(store.lawContents[a][0].title).toBe('T1')
    expect(store.lawNames[a]).toBe('Unbenannt')

    store.loadLaw(b)
    expect(store.lawNames[a]).toBe('Entwurf')
    expect(store.lawContents[a][0].title).toBe('geändert')
    expect(store.current).toEqual({ id: b, title: 'Unbenannt', items: [] })
  })

  it('replaces a subdivision by id and ignores one the law lacks', () => {
    const store = useLawEditStore()
    const a = store.newLaw()
    store.addSubdivision(a, sub(1))
    store.addSubdivision(a, sub(2))
    store.alterSubdivision(a, sub(2, 'neu'))
    store.alterSubdivision(a, sub(3, 'fehlt'))
    expect(store.lawContents[a]).toEqual([sub(1), sub(2, 'neu')])
  })

  it('saves nothing while no law is current and clears back to none', () => {
    const store = useLawEditStore()
    store.save()
    expect(store.lawNames).toEqual({})
    const a = store.newLaw()
    store.loadLaw(a)
    store.clear()
    expect(store.current.id).toBe(-1)
  })
})
