import { invoke } from './core'

/** Ends the program with `code`; the call never answers. */
export async function exit(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code })
}

/** Starts the program anew; the call never answers. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart', {})
}
