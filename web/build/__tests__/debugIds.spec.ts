import { describe, expect, it } from 'vitest'
import { debugIdFor, debugIds } from '../debugIds'

function run(bundle: Record<string, any>) {
  const hook = debugIds().generateBundle as (this: unknown, options: unknown, bundle: Record<string, any>) => void
  hook.call({}, {}, bundle)
  return bundle
}

describe('debugIds', () => {
  it('registers, names and maps one stable id per script, and leaves other files alone', () => {
    const code = 'void 0\n//# sourceMappingURL=a.js.map'
    const map = { version: 3, mappings: 'AAAA' }
    const bundle = run({
      'a.js': { type: 'chunk', code, map },
      'a.css': { type: 'asset', source: 'body{}' },
    })
    const id = debugIdFor(code)
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$/)
    expect(bundle['a.js'].code.startsWith(code)).toBe(true)
    // Run, the script files its id under its own stack, where the crash-report client looks.
    new Function(bundle['a.js'].code)()
    expect(Object.values((globalThis as { _sentryDebugIds?: Record<string, string> })._sentryDebugIds ?? {})).toContain(id)
    expect(bundle['a.js'].code.trimEnd().endsWith(`//# debugId=${id}`)).toBe(true)
    expect(map).toMatchObject({ mappings: 'AAAA', debugId: id })
    expect(bundle['a.css'].source).toBe('body{}')
    expect(debugIdFor(code)).toBe(id)
    expect(debugIdFor(`${code} `)).not.toBe(id)
  })
})
