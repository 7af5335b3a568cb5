import type { Plugin } from 'vite'

/** What the page shell needs to know of one built script. */
export interface ShellChunk {
  fileName: string
  isEntry: boolean
  /** the source module the chunk stands for, when it stands for one */
  facadeModuleId?: string | null
  /** chunks it imports statically */
  imports: string[]
}

/** The pages and the layout that the first screens show: the splash page, the frame, the start page. */
export const FIRST_SCREENS = ['/pages/splashscreen.vue', '/layouts/default.vue', '/pages/index.vue']

/**
 * Scripts the first screens need beyond the entry's own static imports, in a stable order: the
 * chunks of `FIRST_SCREENS` and everything they import statically. Chunks that they load only
 * when asked (dynamic imports) are left out.
 */
export function firstScreenScripts(chunks: ShellChunk[], screens = FIRST_SCREENS): string[] {
  const byName = new Map(chunks.map((c) => [c.fileName, c]))
  const closure = (start: string[]) => {
    const seen = new Set<string>()
    const visit = (name: string) => {
      if (seen.has(name) || !byName.has(name)) return
      seen.add(name)
      byName.get(name)!.imports.forEach(visit)
    }
    start.forEach(visit)
    return seen
  }
  const entry = chunks.find((c) => c.isEntry)
  const loadedWithEntry = closure(entry ? [entry.fileName] : [])
  const roots = screens
    .map((s) => chunks.find((c) => c.facadeModuleId?.endsWith(s))?.fileName)
    .filter((n): n is string => !!n)
  return [...closure(roots)].filter((n) => !loadedWithEntry.has(n))
}

const tag = /<(?:script type="module"[^>]*><\/script>|link rel="(?:stylesheet|modulepreload)"[^>]*>)\s*/g

/**
 * The head of the page shell in this order: the style sheet, a module preload of the entry
 * script, prefetch hints for the scripts of the first screens, then the entry script itself, so
 * that the webview fetches the first screens' scripts while the entry script runs.
 */
export function pageShell(): Plugin {
  return {
    name: 'quendal-page-shell',
    enforce: 'post',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        if (!ctx.bundle) return html
        const chunks = Object.values(ctx.bundle).flatMap((o) => (o.type === 'chunk' ? [o as ShellChunk] : []))
        const entry = chunks.find((c) => c.isEntry)
        if (!entry) return html
        const built = html.match(tag) ?? []
        const styles = built.filter((t) => t.startsWith('<link rel="stylesheet"'))
        const preloads = built.filter((t) => t.startsWith('<link rel="modulepreload"'))
        const href = (name: string) => `/${name}`
        const head = [
          ...styles.map((t) => t.trim()),
          `<link rel="modulepreload" crossorigin href="${href(entry.fileName)}">`,
          ...preloads.map((t) => t.trim()),
          ...firstScreenScripts(chunks).map((n) => `<link rel="prefetch" as="script" crossorigin href="${href(n)}">`),
          `<script type="module" crossorigin src="${href(entry.fileName)}"></script>`,
        ]
        const rest = html.replace(tag, '')
        const viewport = /<meta name="viewport"[^>]*>\n?/
        if (!viewport.test(rest)) throw new Error('page shell: no viewport declaration to put the scripts after')
        return rest.replace(viewport, (m) => `${m}${head.map((t) => `    ${t}\n`).join('')}`)
      },
    },
  }
}
