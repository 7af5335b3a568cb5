import { invoke } from './core'

/** Opens a web or mail address in the user's browser or mail program. */
export async function openUrl(url: string): Promise<void> {
  await invoke<null>('plugin:shell|open', { path: url })
}
