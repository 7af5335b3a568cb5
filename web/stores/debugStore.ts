import { defineStore } from 'pinia'
import { dbErr, logRejection, prodInfo, resourceInfo } from '../api/commands'
import type { DatabaseStats, TableStats } from '../api/records'

export type { DatabaseStats, TableStats }

const emptyStats = (): DatabaseStats => ({ user_version: -1, schema_version: -1, tables: [] })

export const useDebugStore = defineStore('debug', {
  state: () => ({
    databaseStats: emptyStats(),
    resourcedbStats: emptyStats(),
    db_err: '',
  }),
  actions: {
    /** Completes with the answer; a failure is logged and passed on (the splash page retries). */
    async fetchDbErr(): Promise<string> {
      try {
        const text = await dbErr()
        this.db_err = text
        return text
      } catch (e) {
        logRejection('db_err', e)
        throw e
      }
    },
    /** Completes at once; the answer lands in `resourcedbStats` later. */
    fetchResourceInfo(): void {
      resourceInfo().then(
        (stats) => {
          this.resourcedbStats = stats
          console.log('resource_info', stats)
        },
        (e) => logRejection('resource_info', e),
      )
    },
    /** Completes at once; the answer lands in `databaseStats` later. */
    fetchDatabaseInfo(): void {
      prodInfo().then(
        (stats) => {
          this.databaseStats = stats
          console.log('prod_info', stats)
        },
        (e) => logRejection('prod_info', e),
      )
    },
  },
})
