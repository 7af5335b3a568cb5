import { defineStore } from 'pinia'

/** What a notice is about: the user's settings or the user's shortcuts. */
export type NoticeTopic = 'settings' | 'hotkeys'

/** A message for the user about a file of theirs; `key` names its text in the catalogue. */
export interface Notice {
  id: string
  key: string
  params: Record<string, string>
}

export const useNoticeStore = defineStore('notice', {
  state: () => ({
    notices: [] as Notice[],
  }),
  actions: {
    /** A notice with the same id is replaced, so a failure repeated at every keystroke shows once. */
    show(notice: Notice) {
      const rest = this.notices.filter((n) => n.id !== notice.id)
      this.notices = [...rest, notice]
    },
    dismiss(id: string) {
      this.notices = this.notices.filter((n) => n.id !== id)
    },
    /** The native side found the file unreadable, kept it as `keptAs` and started from the defaults. */
    fileReset(topic: NoticeTopic, keptAs: string) {
      this.show({ id: `reset:${topic}`, key: `notices.reset.${topic}`, params: { keptAs } })
    },
    /** The core could not use the user database: it kept it as `keptAs` and carried what it could read over. */
    userDatabaseReplaced(keptAs: string, bookmarks: number, visits: number) {
      this.show({
        id: 'replaced:userDatabase',
        key: 'notices.replaced.userDatabase',
        params: { keptAs, bookmarks: String(bookmarks), visits: String(visits) },
      })
    },
    /** A change holds for this run only; the notice goes once a later save works. */
    saveFailed(topic: NoticeTopic, reason: string) {
      this.show({ id: `save:${topic}`, key: `notices.saveFailed.${topic}`, params: { reason } })
    },
    /** The window loaded the page again after its process had ended. */
    pageRestarted() {
      this.show({ id: 'restarted', key: 'notices.restarted', params: {} })
    },
    saved(topic: NoticeTopic) {
      this.dismiss(`save:${topic}`)
    },
  },
})
