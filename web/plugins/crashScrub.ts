/**
 * Keeps the user's machine and what the user typed out of crash reports: paths under the home
 * folder, the login name, the values of query strings and every text typed into a field of the
 * page during this visit (kept in memory only, never stored or sent). It replaces what was typed,
 * not parts of other words, and leaves the program's own texts whole. Only the feedback form's own
 * fields leave as typed; `crashReporting` applies this to every report, breadcrumb, trace and
 * replay event before the client keeps or sends it.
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
const MAX_WORDS = 2_000

const WORTH_LOOKING = /[\p{L}\p{N}]/u
const DONE_MAX = 5_000

// The program's own texts inside a message: addresses and paths (routes, scripts, the folders
// already named) and the marks this filter leaves. A typed word is never looked for in them.
const TOKEN_CHAR = String.raw`[^\s"'\x60()<>\[\]{}]`
const OWN_TOKEN = String.raw`(?<!${TOKEN_CHAR})${TOKEN_CHAR}*:\/\/${TOKEN_CHAR}*|(?<![\p{L}\p{N}_.~-])[/~]${TOKEN_CHAR}*|<(?:Eingabe|login|app[A-Z][a-z]+|resource)>`
// A typed word counts only as a word of its own ("und" is not looked for in "found"): texts are
// compared run by run of letters, digits and underscores.
const RUN = /[\p{L}\p{N}_]+/gu
const RUN_OR_OWN = new RegExp(String.raw`(${OWN_TOKEN})|[\p{L}\p{N}_]+`, 'gu')
// Between two words of a typed text: blanks and a few marks ("Kiebitz & Co", an address's "@").
const GAP = /^[^\p{L}\p{N}_]{1,8}$/u
// Fields that hold only the program's own texts: stack frames, kinds, route names, the browser's
// headers, class names of the replayed page.
const OWN_FIELDS = new Set(['stacktrace', 'debug_meta', 'sdk', 'mechanism', 'type', 'category', 'level', 'op', 'origin',
  'platform', 'release', 'environment', 'dist', 'transaction', 'class', 'headers'])
// A click or key breadcrumb names its element as a selector (`button.focus.rounded-md[title="…"]`):
// only the quoted attribute values may hold what someone typed.
const SELECTOR_VALUE = /"((?:[^"\\]|\\.)*)"/g

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

function alternation(texts: Iterable<string>, flags = 'g'): RegExp | null {
  const sorted = [...new Set(texts)].filter((t) => t !== '').sort((a, b) => b.length - a.length)
  return sorted.length ? new RegExp(sorted.map(escape).join('|'), flags) : null
}

/** The words of a typed text (what stands between blanks), without the punctuation around them. */
function wordsOf(text: string): string[] {
  return text.split(/\s+/).map((w) => w.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, '')).filter((w) => [...w].length >= MIN_TYPED)
}

const runsOf = (text: string) => [...text.toLowerCase().matchAll(RUN)].map((m) => m[0])

interface Token {
  start: number
  end: number
  /** The run in lower case; '' for a text of the program's own. */
  run: string
}

type Kind = 'text' | 'own' | 'selector'

export class Scrubber {
  private paths: RegExp | null = null
  private folderNames = new Map<string, string>()
  private readonly done = new Map<string, string>()
  private logins: RegExp | null = null
  // Everything typed in this visit of the page, kept in memory only: an emptied field's text
  // may still be quoted by an error raised later.
  private readonly typed: string[] = []
  private readonly words = new Set<string>()
  // Words of one run, with every beginning from MIN_TYPED letters on: what a field held on the way.
  private plainWords = new Set<string>()
  // Texts and words of several runs ("Würde der Person", "E-Mail"), by their first run, longest first.
  private phrases = new Map<string, string[][]>()
  private dirty = false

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
   * Remembers a text the user typed into a field for the rest of the visit; it never leaves in a
   * report. `previous` is what the field held before: a text typed on at its end stands for the
   * shorter one (whose words are beginnings of its own), and a text cut back is still the longer.
   */
  rememberTyped(value: string, previous = ''): void {
    const text = value.trim()
    const before = previous.trim()
    if (text.length < MIN_TYPED || this.typed.includes(text)) return
    if (before !== '' && before.startsWith(text)) return
    const words = wordsOf(text)
    if (before !== '' && text.startsWith(before)) {
      const at = this.typed.lastIndexOf(before)
      if (at !== -1) this.typed.splice(at, 1)
      // A word typed on is matched with its beginnings: the shorter one need not stay apart.
      for (const word of wordsOf(before)) if (words.some((w) => w !== word && w.startsWith(word))) this.words.delete(word)
    }
    this.typed.push(text)
    if (this.typed.length > MAX_TYPED) this.typed.splice(0, this.typed.length - MAX_TYPED)
    for (const word of words) {
      this.words.delete(word)
      this.words.add(word)
    }
    for (const word of this.words) {
      if (this.words.size <= MAX_WORDS) break
      this.words.delete(word)
    }
    this.dirty = true
    this.done.clear()
  }

  // Worked out when a report is scrubbed, not at every keystroke.
  private lookUpTyped(): void {
    this.dirty = false
    this.plainWords = new Set()
    const phrases: string[][] = []
    for (const word of this.words) {
      const runs = runsOf(word)
      if (runs.length > 1) phrases.push(runs)
      else for (let n = MIN_TYPED; n <= (runs[0]?.length ?? 0); n++) this.plainWords.add(runs[0].slice(0, n))
    }
    for (const text of this.typed) {
      const runs = runsOf(text)
      if (runs.length > 1) phrases.push(runs)
    }
    phrases.sort((x, y) => y.length - x.length)
    this.phrases = new Map()
    for (const runs of phrases) this.phrases.set(runs[0], [...(this.phrases.get(runs[0]) ?? []), runs])
  }

  /** The text without paths of this machine, the login, query values or typed texts. */
  text(value: string, kind: Kind = 'text'): string {
    if (this.dirty) this.lookUpTyped()
    // The replay's masked page is long runs of `*`: nothing in it to look for; its class names
    // repeat, so each distinct text is worked out once.
    if (!WORTH_LOOKING.test(value)) return value
    const key = kind[0] + value
    const known = this.done.get(key)
    if (known !== undefined) return known
    const clean = this.scrub(value, kind)
    if (this.done.size >= DONE_MAX) this.done.clear()
    this.done.set(key, clean)
    return clean
  }

  // Folders first: a typed "home" must find no "/home/…" left to replace.
  private scrub(value: string, kind: Kind): string {
    let out = value
    if (this.paths) out = out.replace(this.paths, (folder) => this.folderNames.get(folder) ?? HOME)
    for (const pattern of HOME_PATTERNS) out = out.replace(pattern, HOME)
    if (this.logins) out = out.replace(this.logins, LOGIN)
    out = out.replace(QUERY, `$1${QUERY_VALUE}`)
    if (kind === 'selector') return out.replace(SELECTOR_VALUE, (_, inner: string) => `"${this.typedOut(inner)}"`)
    return kind === 'own' ? out : this.typedOut(out)
  }

  private typedOut(value: string): string {
    if (this.plainWords.size === 0 && this.phrases.size === 0) return value
    const tokens: Token[] = [...value.matchAll(RUN_OR_OWN)].map((m) => ({
      start: m.index, end: m.index + m[0].length, run: m[1] === undefined ? m[0].toLowerCase() : '',
    }))
    let out = ''
    let at = 0
    for (let i = 0; i < tokens.length; i++) {
      const { start, run } = tokens[i]
      if (run === '') continue
      const last = this.phraseEnd(value, tokens, i)
      if (last === -1 && !this.plainWords.has(run)) continue
      out += value.slice(at, start) + TYPED
      i = Math.max(i, last)
      at = tokens[i].end
    }
    return out + value.slice(at)
  }

  /** The last token of the longest typed phrase that begins at token `i`, or -1. */
  private phraseEnd(value: string, tokens: Token[], i: number): number {
    for (const runs of this.phrases.get(tokens[i].run) ?? []) {
      const fits = runs.every((run, k) => {
        const token = tokens[i + k]
        return token?.run === run && (k === 0 || GAP.test(value.slice(tokens[i + k - 1].end, token.start)))
      })
      if (fits) return i + runs.length - 1
    }
    return -1
  }

  /**
   * Scrubs every text of `value` in place and answers it. Field names are never renamed for a
   * typed word (only a path of this machine in a name is replaced), and fields of the program's
   * own (stack frames, kinds, route names) lose only the machine's paths.
   */
  deep<T>(value: T): T {
    const seen = new Set<object>()
    const walk = (node: unknown, kind: Kind): unknown => {
      if (typeof node === 'string') return this.text(node, kind)
      if (node === null || typeof node !== 'object' || seen.has(node)) return node
      seen.add(node)
      if (Array.isArray(node)) {
        for (let i = 0; i < node.length; i++) node[i] = walk(node[i], kind)
        return node
      }
      // Only plain records: typed arrays (a compressed replay) and class instances stay whole.
      const proto = Object.getPrototypeOf(node)
      if (proto !== Object.prototype && proto !== null) return node
      const record = node as Record<string, unknown>
      const selector = typeof record.category === 'string' && record.category.startsWith('ui.')
      for (const key of Object.keys(record)) {
        const clean = this.text(key, 'own')
        const child = walk(record[key], kind === 'own' || OWN_FIELDS.has(key) ? 'own' : selector && key === 'message' ? 'selector' : kind)
        if (clean !== key) delete record[key]
        record[clean] = child
      }
      return record
    }
    return walk(value, 'text') as T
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
