import { describe, expect, it } from 'vitest'
import type { IndexHtmlTransformContext } from 'vite'
import { firstScreenScripts, pageShell, type ShellChunk } from '../pageShell'

const chunk = (fileName: string, imports: string[] = [], facade?: string, isEntry = false): ShellChunk => ({
  fileName,
  imports,
  facadeModuleId: facade,
  isEntry,
})
// The entry loads vue with it; the splash page and the start page share a store; the layout's
// feedback form parts come only on demand (no static import), and so does the law reader.
const chunks = [
  chunk('_app/index-E.js', ['_app/vue-V.js'], '/w/main.ts', true),
  chunk('_app/vue-V.js'),
  chunk('_app/splashscreen-S.js', ['_app/vue-V.js', '_app/debugStore-D.js'], '/w/pages/splashscreen.vue'),
  chunk('_app/debugStore-D.js', ['_app/commands-C.js']),
  chunk('_app/commands-C.js'),
  chunk('_app/default-L.js', ['_app/BaseButton-B.js', '_app/commands-C.js'], '/w/layouts/default.vue'),
  chunk('_app/BaseButton-B.js', ['_app/vue-V.js']),
  chunk('_app/index-P.js', ['_app/BaseButton-B.js'], '/w/pages/index.vue'),
  chunk('_app/feedbackParts-F.js', [], '/w/plugins/crashReplay.ts'),
  chunk('_app/_id_-R.js', ['_app/BaseButton-B.js'], '/w/pages/law/[id].vue'),
]

describe('firstScreenScripts', () => {
  it('takes the first screens with their static imports, once each, without what the entry loads', () => {
    expect(firstScreenScripts(chunks)).toEqual([
      '_app/splashscreen-S.js',
      '_app/debugStore-D.js',
      '_app/commands-C.js',
      '_app/default-L.js',
      '_app/BaseButton-B.js',
      '_app/index-P.js',
    ])
  })

  it('a screen missing from the build adds nothing', () => {
    expect(firstScreenScripts(chunks, ['/pages/gone.vue'])).toEqual([])
  })
})

describe('page shell head', () => {
  const built = `<!DOCTYPE html>
<html data-capo>
  <head>
    <meta charset="utf-8">
    <meta name="viewport" content="width=device-width, initial-scale=1">
    <title>Quendal</title>
    <script>/* colour mode */</script>
    <script type="module" crossorigin src="/_app/index-E.js"></script>
    <link rel="modulepreload" crossorigin href="/_app/vue-V.js">
    <link rel="stylesheet" crossorigin href="/_app/index-X.css">
  </head>
  <body><div id="app"></div></body>
</html>`
  const bundle = Object.fromEntries(chunks.map((c) => [c.fileName, { type: 'chunk', ...c }]))
  const transform = pageShell().transformIndexHtml as { handler: (html: string, ctx: IndexHtmlTransformContext) => string }
  const html = transform.handler(built, { bundle } as unknown as IndexHtmlTransformContext)
  const head = html.slice(0, html.indexOf('</head>'))

  it('orders style sheet, entry preload, prefetch hints, entry script, then the inline script', () => {
    const order = [
      'name="viewport"',
      'rel="stylesheet" crossorigin href="/_app/index-X.css"',
      'rel="modulepreload" crossorigin href="/_app/index-E.js"',
      'rel="modulepreload" crossorigin href="/_app/vue-V.js"',
      'rel="prefetch" as="script" crossorigin href="/_app/splashscreen-S.js"',
      'rel="prefetch" as="script" crossorigin href="/_app/index-P.js"',
      '<script type="module" crossorigin src="/_app/index-E.js">',
      '/* colour mode */',
    ].map((s) => head.indexOf(s))
    expect(order.every((at) => at >= 0)).toBe(true)
    expect(order).toEqual([...order].sort((a, b) => a - b))
  })

  it('writes every built tag once and no hint for scripts loaded on demand', () => {
    expect(head.match(/<script type="module"/g)).toHaveLength(1)
    expect(head.match(/rel="stylesheet"/g)).toHaveLength(1)
    expect(head.match(/rel="prefetch"/g)).toHaveLength(6)
    expect(head).not.toContain('feedbackParts')
    expect(head).not.toContain('_id_')
  })

  it('leaves the page alone while serving for development', () => {
    expect(transform.handler(built, {} as IndexHtmlTransformContext)).toBe(built)
  })
})
