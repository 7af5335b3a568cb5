import { invoke } from './core'

export type BaseDirectory = 'appData' | 'appConfig' | 'appCache' | 'appLog' | 'resource' | 'home'

/** The absolute path of one of the program's folders, or of the user's home folder. */
export const resolveDirectory = (directory: BaseDirectory) =>
  invoke<string>('plugin:path|resolve_directory', { directory })
