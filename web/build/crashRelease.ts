import { execFileSync } from 'node:child_process'
import type { Plugin } from 'vite'

/** The source revision (40 hexadecimal digits), or undefined outside a git checkout. */
function sourceRevision(root: string): string | undefined {
  try {
    const sha = execFileSync('git', ['rev-parse', 'HEAD'], { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim()
    return /^[0-9a-f]{40}$/.test(sha) ? sha : undefined
  } catch {
    return undefined
  }
}

/** Crash reports name the revision they were built from, unless VITE_CRASH_RELEASE says otherwise. */
export function crashRelease(): Plugin {
  return {
    name: 'quendal-crash-release',
    config(config) {
      if (process.env.VITE_CRASH_RELEASE) return
      const sha = sourceRevision(config.root ?? process.cwd())
      if (sha) return { define: { 'import.meta.env.VITE_CRASH_RELEASE': JSON.stringify(sha) } }
    },
  }
}
