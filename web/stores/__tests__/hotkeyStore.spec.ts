import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useHotkeyStore } from '../hotkeyStore'
import { builtInHotkeys, HOTKEY_FILE } from '../hotkeyDefinitions'
import { FakeTransport } from '../../test/fakeTransport'

const key = (k: string, mods: Partial<KeyboardEventInit> = { ctrlKey: true }) => new KeyboardEvent('keydown', { key: k, ...mods })

let fake: FakeTransport
beforeEach(() => {
  setActivePinia(createPinia())
  fake = new FakeTransport().install()
})

describe('hotkey matching', () => {
  it.each([
    ['Ctrl+g', key('g'), true],
    ['Cmd+g', key('g', { metaKey: true }), true],
    ['Ctrl+Shift+Alt+g', key('g', { ctrlKey: true, shiftKey: true, altKey: true }), true],
    ['g alone', key('g', {}), false],
    ['Ctrl+G with Caps Lock', key('G'), false],
    ['Ctrl+h', key('h'), false],
  ])('%s fires NavigationSidebarSearchFocus: %s', (_, event, fires) => {
    const store = useHotkeyStore()
    const action = vi.fn()
    store.registerHotkey('NavigationSidebarSearchFocus', action)
    store.dispatch(event)
    expect(action).toHaveBeenCalledTimes(fires ? 1 : 0)
  })

  it('a key list of several characters cannot fire; "Escape" is one key', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const store = useHotkeyStore()
    const nav = vi.fn()
    const reset = vi.fn()
    store.registerHotkey('NavigationSidebarNavFocus', nav)
    store.registerHotkey('HideResetModal', reset)
    store.changeHotkey('NavigationSidebarNavFocus', 'jk')
    for (const k of ['j', 'k']) store.dispatch(key(k))
    store.dispatch(key('Escape'))
    expect(nav).not.toHaveBeenCalled()
    expect(reset).toHaveBeenCalledTimes(1)
  })

  it('runs actions in registration order; the first registration of a name wins until released', () => {
    const store = useHotkeyStore()
    const calls: string[] = []
    store.registerHotkey('LawTextListFocus', () => calls.push('text'))
    store.registerHotkey('LawInfoListFocus', () => calls.push('info'))
    store.registerHotkey('LawTextListFocus', () => calls.push('second text'))
    store.dispatch(key('l'))
    expect(calls).toEqual(['text', 'info'])
    store.unregisterHotkey('LawTextListFocus')
    store.registerHotkey('LawTextListFocus', () => calls.push('second text'))
    store.dispatch(key('l'))
    expect(calls).toEqual(['text', 'info', 'info', 'second text'])
  })

  it('refuses unknown names with the console message', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const store = useHotkeyStore()
    store.registerHotkey('Nope', () => {})
    store.changeHotkey('Nope', 'x')
    expect(store.hotkeyDict.size).toBe(0)
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      'Please provide the default hotkey definition first',
      'Please provide the default hotkey definition first',
    ])
  })
})

describe('hotkey file', () => {
  it('a first start writes the nine built-in definitions with empty keys', async () => {
    await useHotkeyStore().preparePersistentHotkeys()
    expect(fake.saved[HOTKEY_FILE]).toEqual(builtInHotkeys())
    expect(Object.keys(fake.saved[HOTKEY_FILE])).toHaveLength(9)
  })

  it('takes the user keys from the file, the defaults from the program; extra names are taken, null values skipped', async () => {
    fake.files[HOTKEY_FILE] = {
      SecondaryNavBack: { defaults: ['z'], keys: ['y'] },
      NavigationSidebarSearchFocus: { keys: [] },
      NavigationSidebarNavFocus: { defaults: 'junk', keys: [''] },
      TableOfContentsFocus: { defaults: [7, null] },
      HelpSectionFocus: null,
      MyOwn: { defaults: ['q'], keys: 'bad' },
    }
    const store = useHotkeyStore()
    await store.preparePersistentHotkeys()
    expect(store.availableHotkeys.SecondaryNavBack).toEqual({ defaults: ['b'], keys: ['y'] })
    expect(store.availableHotkeys.NavigationSidebarSearchFocus).toEqual({ defaults: ['g'], keys: [] })
    expect(store.availableHotkeys.NavigationSidebarNavFocus).toEqual({ defaults: ['n'], keys: [] })
    expect(store.availableHotkeys.TableOfContentsFocus).toEqual({ defaults: ['i'], keys: [] })
    expect(store.availableHotkeys.HelpSectionFocus).toEqual({ defaults: ['h'], keys: [] })
    expect(store.availableHotkeys.MyOwn).toEqual({ defaults: ['q'], keys: [] })
  })

  it.each([
    ['j', ['j']],
    ['X', ['x']],
    ['Escape', ['Escape']],
    ['', []],
  ])('changeHotkey with "%s" stores %j and writes the whole map', async (text, keys) => {
    const store = useHotkeyStore()
    await store.preparePersistentHotkeys()
    store.changeHotkey('LawTextListFocus', text)
    expect(store.availableHotkeys.LawTextListFocus.keys).toEqual(keys)
    await vi.waitFor(() => expect(fake.saved[HOTKEY_FILE].LawTextListFocus).toEqual({ defaults: ['l'], keys }))
    expect(Object.keys(fake.saved[HOTKEY_FILE])).toHaveLength(9)
  })

  it('a changed key fires at once and clearing brings back the default', () => {
    const store = useHotkeyStore()
    const action = vi.fn()
    store.registerHotkey('NavigationSidebarNavFocus', action)
    store.changeHotkey('NavigationSidebarNavFocus', 'j')
    store.dispatch(key('n'))
    store.dispatch(key('j'))
    store.changeHotkey('NavigationSidebarNavFocus', '')
    store.dispatch(key('n'))
    expect(action).toHaveBeenCalledTimes(2)
  })
})

describe('overlapping writes', () => {
  it('the file ends with the state after the last keystroke, however slowly the native side answers', async () => {
    const store = useHotkeyStore()
    const original = fake.invoke.bind(fake)
    // the first write's calls are answered late
    fake.invoke = async (cmd, args) => {
      const value = args.value as { keys?: string[] } | undefined
      if (cmd === 'plugin:store|set' && value?.keys?.join('') === 'j') await new Promise((r) => setTimeout(r, 20))
      return original(cmd, args)
    }
    store.changeHotkey('LawTextListFocus', 'j')
    store.changeHotkey('LawTextListFocus', 'jk')
    await vi.waitFor(() => expect(fake.calls.filter((c) => c.cmd === 'plugin:store|save')).toHaveLength(2))
    expect(fake.saved[HOTKEY_FILE].LawTextListFocus).toEqual({ defaults: ['l'], keys: ['j', 'k'] })
  })
})
