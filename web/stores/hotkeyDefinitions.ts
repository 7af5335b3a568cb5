export interface HotkeyDefinition {
  /** Default key values, compared with `KeyboardEvent.key`. */
  defaults: string[]
  /** The user's key values; empty means the defaults apply. */
  keys: string[]
}

export const HOTKEY_FILE = 'hotkeys.json'

const def = (key: string): HotkeyDefinition => ({ defaults: [key], keys: [] })

/** The built-in shortcuts, in the order the settings list shows them. */
export const builtInHotkeys = (): Record<string, HotkeyDefinition> => ({
  NavigationSidebarSearchFocus: def('g'),
  NavigationSidebarNavFocus: def('n'),
  HideResetModal: def('Escape'),
  SecondaryNavSearchFocus: def('k'),
  SecondaryNavBack: def('b'),
  LawTextListFocus: def('l'),
  LawInfoListFocus: def('l'),
  TableOfContentsFocus: def('i'),
  HelpSectionFocus: def('h'),
})

export const effectiveKeys = (d: HotkeyDefinition): string[] => (d.keys.length > 0 ? d.keys : d.defaults)

/**
 * Ctrl or Meta must be held; every key value of the effective list must equal
 * the event's key. An empty list never fires (it would otherwise match every Ctrl press).
 */
export function matchesHotkey(d: HotkeyDefinition, event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): boolean {
  if (!event.ctrlKey && !event.metaKey) return false
  const keys = effectiveKeys(d)
  return keys.length > 0 && keys.every((k) => k === event.key)
}

/** What the user typed into a settings field becomes the new key list. */
export function keysFromInput(text: string): string[] {
  if (text === 'Escape') return ['Escape']
  return [...text.toLowerCase()]
}

const stringList = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string' && v !== '') : []

/**
 * A hand-edited file may hold anything; keep only lists of texts. The defaults of a built-in
 * shortcut are the program's, whatever the file says: only the user's keys come from it.
 */
export function normaliseDefinition(value: unknown, builtIn?: HotkeyDefinition): HotkeyDefinition | undefined {
  if (value === null || typeof value !== 'object') return undefined
  const record = value as Record<string, unknown>
  return { defaults: builtIn ? [...builtIn.defaults] : stringList(record.defaults), keys: stringList(record.keys) }
}
