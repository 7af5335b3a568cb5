import { openUrl } from '../shell/opener'

const EXTERNAL = /^(https?:|mailto:)/i

/** Click handler: a web or mail link opens in the user's browser or mail program, never in the window. */
export function openExternalLink(event: MouseEvent): void {
  const target = event.target instanceof Element ? event.target.closest('a[href]') : null
  const href = target?.getAttribute('href')
  if (!href || !EXTERNAL.test(href)) return
  event.preventDefault()
  openUrl(href).catch((e) => console.error(`Could not open ${href}: ${String(e)}`))
}
