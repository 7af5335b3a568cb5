/**
 * Keeps the user's machine and what the user typed out of crash reports: paths under the home
 * folder, the login name, the values of query strings and every text typed into a field of the
 * page. Only the feedback form's own fields leave as typed; `crashReporting` applies this to
 * every report, breadcrumb, trace and replay event before the client keeps or sends it.
 */

export interface MachinePaths {
  /** The user's home folder. */
  home?: string
  /** The program's own folders by name (appData, appConfig, …): a report names them so. */
  dirs?: Record<string, string>
}

const HOME = '~'
const LOGIN = '<login>'
const TYPED = '<Eingabe>'
const QUERY_VALUE = '…'
// Where a login name sits in a path on the platforms a report may come from.
const HOME_PATTERNS = [/\/(?:var\/)?home\/[^/\s"'`<>]+/g, /\/Users\/[^/\s"'`<>]+/g, /\/root(?=[/\s"'`<>]|$)/g, /\b[A-Za-z]:\\Users\\[^\\\s"'`<>]+/g]
// The values of query strings (a search typed into a route's query): the keys stay.
const QUERY = /([?&][^\s=&#"'`<>]+=)[^\s&#"'`<>]+/g
// Fields change at every keystroke: a typed text shorter than this is not told apart from words
// of the page; the searches are kept out at their source (`crashSpans`, the route's query).
const MIN_TYPED = 3
const MAX_TYPED = 200

const WORTH_LOOKING = /[\p{L}\p{N}]/u
const DONE_MAX = 5_000

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

function alternation(texts: Iterable<string>, flags = 'g'): RegExp | null {
  const sorted = [...new Set(texts)].filter((t) => t !== '').sort((a, b) => b.length - a.length)
  return sorted.length ? new RegExp(sorted.map(escape).join('|'), flags) : null
}

export class Scrubber {
  private paths: RegExp | null = null
  private folderNames = new Map<string, string>()
  private readonly done = new Map<string, string>()
  private logins: RegExp | null = null
  private readonly typed: string[] = []
  private typedPattern: RegExp | null = null

  /** Learns the exact folders of this machine (they may lie outside any usual home). */
  learnPaths({ home, dirs = {} }: MachinePaths): void {
    const trim = (folder: string) => folder.replace(/\/+$/, '')
    this.folderNames = new Map(Object.entries(dirs).map(([name, folder]) => [trim(folder), `<${name}>`]))
    if (home) this.folderNames.set(trim(home), HOME)
    const folders = [...this.folderNames.keys()].filter((d) => d.length > 1)
    this.paths = alternation(folders)
    const logins = new Set<string>()
    if (home) logins.add(home.replace(/\/+$/, '').split('/').pop() ?? '')
    for (const folder of folders) {
      for (const pattern of HOME_PATTERNS) {
        for (const match of folder.matchAll(pattern)) logins.add(match[0].split(/[/\\]/).pop() ?? '')
      }
    }
    logins.delete('root')
    const words = [...logins].filter((l) => l.length > 1)
    this.done.clear()
    // A login as a word of its own, not inside another word.
    this.logins = words.length ? new RegExp(`(?<![\\p{L}\\p{N}_.-])(?:${words.map(escape).join('|')})(?![\\p{L}\\p{N}_-])`, 'gu') : null
  }

  /**
   * Remembers a text the user typed into a field; it never leaves in a report. `previous` is
   * what the field held before: a text that grows or shrinks key by key replaces it.
   */
  rememberTyped(value: string, previous = ''): void {
    const text = value.trim()
    const before = previous.trim()
    const at = before === '' ? -1 : this.typed.lastIndexOf(before)
    const related = at !== -1 && (text.startsWith(before) || before.startsWith(text))
    if (related) this.typed.splice(at, 1)
    if (text.length >= MIN_TYPED && !this.typed.includes(text)) this.typed.push(text)
    else if (!related) return
    if (this.typed.length > MAX_TYPED) this.typed.splice(0, this.typed.length - MAX_TYPED)
    const words = this.typed.flatMap((t) => t.split(/\s+/)).filter((w) => w.length >= MIN_TYPED)
    this.typedPattern = alternation([...this.typed, ...words])
    this.done.clear()
  }

  /** The text without paths of this machine, the login, query values or typed texts. */
  text(value: string): string {
    // The replay's masked page is long runs of `*`: nothing in it to look for; its class names
    // repeat, so each distinct text is worked out once.
    if (!WORTH_LOOKING.test(value)) return value
    const known = this.done.get(value)
    if (known !== undefined) return known
    const clean = this.scrub(value)
    if (this.done.size >= DONE_MAX) this.done.clear()
    this.done.set(value, clean)
    return clean
  }

  private scrub(value: string): string {
    let out = value.replace(QUERY, `$1${QUERY_VALUE}`)
    if (this.typedPattern) out = out.replace(this.typedPattern, TYPED)
    if (this.paths) {
      out = out.replace(this.paths, (folder) => this.folderNames.get(folder) ?? HOME)
    }
    for (const pattern of HOME_PATTERNS) out = out.replace(pattern, HOME)
    if (this.logins) out = out.replace(this.logins, LOGIN)
    return out
  }

  /** Scrubs every text of `value` in place (keys included) and answers it. */
  deep<T>(value: T): T {
    const seen = new Set<object>()
    const walk = (node: unknown): unknown => {
      if (typeof node === 'string') return this.text(node)
      if (node === null || typeof node !== 'object' || seen.has(node)) return node
      seen.add(node)
      if (Array.isArray(node)) {
        for (let i = 0; i < node.length; i++) node[i] = walk(node[i])
        return node
      }
      // Only plain records: typed arrays (a compressed replay) and class instances stay whole.
      const proto = Object.getPrototypeOf(node)
      if (proto !== Object.prototype && proto !== null) return node
      const record = node as Record<string, unknown>
      for (const key of Object.keys(record)) {
        const clean = this.text(key)
        const child = walk(record[key])
        if (clean !== key) delete record[key]
        record[clean] = child
      }
      return record
    }
    return walk(value) as T
  }
}

/** The one scrubber of the page: the client's hooks and the replay share what it learned. */
export const scrubber = new Scrubber()

/** Listens for what the user types into the page's fields. */
export function watchTyping(scrubber: Scrubber, target: Document = document): void {
  const last = new WeakMap<EventTarget, string>()
  target.addEventListener('input', (event) => {
    const field = event.target
    if (!field) return
    let value: string
    if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) value = field.value
    else if (field instanceof HTMLElement && field.isContentEditable) value = field.textContent ?? ''
    else return
    scrubber.rememberTyped(value, last.get(field))
    last.set(field, value)
  }, { capture: true, passive: true })
}
