import { defineStore } from 'pinia'

export enum LogLevel {
  INFO = 0,
  WARNING = 1,
  ERROR = 2,
}

export interface LogMessage {
  origin: string
  message: string
  /** Milliseconds since the Unix epoch. */
  time: number
  level: LogLevel
}

export const useLogStore = defineStore('log', {
  state: () => ({
    infos: [] as LogMessage[],
    warnings: [] as LogMessage[],
    errors: [] as LogMessage[],
  }),
  actions: {
    addLog(entry: LogMessage) {
      const list = entry.level === LogLevel.ERROR ? this.errors : entry.level === LogLevel.WARNING ? this.warnings : this.infos
      list.push(entry)
      console.log(`${entry.level} ${entry.time} ${entry.origin} ${entry.message}`)
    },
  },
})
