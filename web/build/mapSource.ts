import { dirname, isAbsolute, relative, resolve } from 'node:path'

/**
 * Names a source map's sources from the project folder ("web/App.vue", "node_modules/vue/…")
 * instead of from the map's own folder, so that a build tree elsewhere does not name the
 * build machine's folders on its way to the checkout.
 */
export function mapSource(projectDir: string) {
  return (source: string, mapPath: string): string => {
    const path = relative(projectDir, resolve(dirname(mapPath), source))
    return path.startsWith('..') || isAbsolute(path) ? source.replace(/^(\.\.\/)+/, '') : path
  }
}
