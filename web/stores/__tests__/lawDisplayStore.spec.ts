import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { watch, nextTick } from 'vue'
import { useLawDisplayStore } from '../lawDisplayStore'
import type { Table } from '@/utils/lawText'

const table = '<table><tgroup cols="1"><tbody><row><entry>x</entry></row></tbody></tgroup></table>'

describe('lawDisplayStore', () => {
  beforeEach(() => setActivePinia(createPinia()))

  it('parses a subdivision once and keeps its table ids', () => {
    const store = useLawDisplayStore()
    const first = store.parseSubdivision2({ id: 7, content: `<mp>${table}</mp>` })
    const again = store.parseSubdivision2({ id: 7, content: '<mp>anderer Text</mp>' })
    expect(again).toBe(first)
    expect((again.children[0].children[0].content as Table).id).toBe((first.children[0].children[0].content as Table).id)
  })

  it('reads a long subdivision once, in pieces: its start now, the whole later and then from the cache', async () => {
    const store = useLawDisplayStore()
    const long = { id: 8, content: `<mp>${'<s>Ein Satz.</s>'.repeat(2000)}</mp>` }
    const first = store.subdivisionTree(long)
    const meanwhile = store.subdivisionTree(long)
    expect(meanwhile.tree).toBe(first.tree)
    expect(meanwhile.whole).toBe(first.whole)
    const whole = await first.whole!
    expect(whole.children[0].children).toHaveLength(2000)
    expect(first.tree.children[0].children.length).toBeLessThan(2000)
    expect(store.subdivisionTree(long)).toEqual({ tree: whole })
    expect(store.parseSubdivision2(long)).toBe(whole)
    expect(store.subdivisionTree({ id: 9, content: '<mp>kurz</mp>' }).whole).toBeUndefined()
  })

  it('notifies currentId only when the law changes', async () => {
    const store = useLawDisplayStore()
    let changes = 0
    watch(() => store.currentId, () => changes++)
    store.reinit(3)
    await nextTick()
    store.reinit(3)
    await nextTick()
    expect(store.currentId).toBe(3)
    expect(changes).toBe(1)
  })
})
