import { invoke } from './core'

/** A JSON key-value file in the application-data directory, kept by the native side. */
export class Store {
  private constructor(readonly rid: number, readonly path: string) {}

  /** Opens the file (created when missing). */
  static async load(path: string): Promise<Store> {
    const rid = await invoke<number>('plugin:store|load', { path })
    return new Store(rid, path)
  }

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await invoke<[T | null, boolean]>('plugin:store|get', { rid: this.rid, key })
    return exists ? (value as T) : undefined
  }

  async set(key: string, value: unknown): Promise<void> {
    await invoke<null>('plugin:store|set', { rid: this.rid, key, value })
  }

  has(key: string): Promise<boolean> {
    return invoke<boolean>('plugin:store|has', { rid: this.rid, key })
  }

  keys(): Promise<string[]> {
    return invoke<string[]>('plugin:store|keys', { rid: this.rid })
  }

  delete(key: string): Promise<boolean> {
    return invoke<boolean>('plugin:store|delete', { rid: this.rid, key })
  }

  async clear(): Promise<void> {
    await invoke<null>('plugin:store|clear', { rid: this.rid })
  }

  entries<T>(): Promise<[string, T][]> {
    return invoke<[string, T][]>('plugin:store|entries', { rid: this.rid })
  }

  length(): Promise<number> {
    return invoke<number>('plugin:store|length', { rid: this.rid })
  }

  /** Writes the file atomically. */
  async save(): Promise<void> {
    await invoke<null>('plugin:store|save', { rid: this.rid })
  }
}
