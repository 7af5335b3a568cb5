import { join, relative } from 'node:path'
import { describe, expect, it } from 'vitest'
import { mapSource } from '../mapSource'

const project = '/home/dev/checkout'
const inTree = join(project, 'build', 'web-dist', '_app', 'a.js.map')
const outside = '/tmp/release/web-dist/_app/a.js.map'
const from = (map: string, file: string) => relative(join(map, '..'), join(project, file))

describe('mapSource', () => {
  it.each([
    ['a tree inside the checkout', from(inTree, 'web/App.vue'), inTree, 'web/App.vue'],
    ['a tree elsewhere, whose way to the checkout names its folders', from(outside, 'web/App.vue'), outside, 'web/App.vue'],
    ['a package', from(outside, 'node_modules/vue/index.js'), outside, 'node_modules/vue/index.js'],
    ['a file outside the project', '../../../../../img/logo.png', inTree, 'img/logo.png'],
  ])('names the source of %s from the project', (_, source, map, expected) => {
    expect(mapSource(project)(source, map)).toBe(expected)
  })
})
