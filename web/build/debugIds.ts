import { createHash } from 'node:crypto'
import type { Plugin } from 'vite'

/** A stable id from the chunk's own code, so equal builds give equal files. */
export function debugIdFor(code: string): string {
  const hex = createHash('sha256').update(code).digest('hex')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-a${hex.slice(17, 20)}-${hex.slice(20, 32)}`
}

// Registers the id under the script's URL, which the crash-report client reads from the stack.
const register = (id: string) =>
  `;!function(){try{var g=globalThis,s=(new g.Error).stack;s&&(g._sentryDebugIds=g._sentryDebugIds||{},g._sentryDebugIds[s]="${id}")}catch(e){}}();`

/**
 * Gives every script a debug id that ties its crash reports to its source map:
 * the id is registered at run time, named in a comment and written into the map.
 */
export function debugIds(): Plugin {
  return {
    name: 'quendal-debug-ids',
    apply: 'build',
    // After minification, on the final code; the map's mappings stay valid since code is only appended.
    generateBundle(_, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type !== 'chunk') continue
        const id = debugIdFor(chunk.code)
        chunk.code = `${chunk.code}\n${register(id)}\n//# debugId=${id}\n`
        if (chunk.map) Object.assign(chunk.map, { debugId: id, debug_id: id })
      }
    },
  }
}
