import { defineStore } from 'pinia'
import type { Shown } from '@/i18n'

export enum RenderElements {
  BackButton = 'BackButton',
  SearchInput = 'SearchInput',
  Title = 'Title',
}

export interface TitleConfig {
  title: string
  /** The title's language where it is not the frame's (a catalogue text). */
  lang?: string
}

export interface SearchInputConfig {
  label: string
  placeholder: string
  icon: string
  query: string
  onEnter: () => void
  jumpTo: (index: number) => void
  /** Set while the search cannot run (its index did not load): what the field tells the user. */
  unavailable?: Shown
}

/** One hit under the top bar's search field. */
export interface LawTextSearchResultItem {
  id: number
  visibleText: string
  snipped: string
  describedBy: boolean
}

export type BackButtonConfig = Record<string, never>

export const useSecondaryNavigationStore = defineStore('secondaryNavigation', {
  state: () => ({
    configuredElements: [RenderElements.BackButton] as RenderElements[],
    backButtonConfig: {} as BackButtonConfig,
    titleConfig: undefined as TitleConfig | undefined,
    searchInputConfig: undefined as SearchInputConfig | undefined,
    searchResultConfig: { items: [] as LawTextSearchResultItem[] },
    /** The subdivision asked for last, -1 for none; written only by `scrollToContent`. */
    scrollToContentId: 0,
  }),
  actions: {
    /**
     * Asks the reader to bring a subdivision into view (-1: none). The reader follows every call,
     * one for the subdivision asked for last included.
     */
    scrollToContent(id: number) {
      this.scrollToContentId = id
    },
    /** Back to the back button alone; results and the scroll target stay. */
    reset() {
      this.configuredElements = [RenderElements.BackButton]
      this.backButtonConfig = {}
      this.titleConfig = undefined
      this.searchInputConfig = undefined
    },
    configureBackButton(config: BackButtonConfig = {}) {
      this.backButtonConfig = config
      this.list(RenderElements.BackButton)
    },
    configureTitle(config: TitleConfig) {
      this.titleConfig = config
      this.list(RenderElements.Title)
    },
    configureSearchInput(config: SearchInputConfig) {
      this.searchInputConfig = config
      this.list(RenderElements.SearchInput)
    },
    list(kind: RenderElements) {
      this.configuredElements = [...this.configuredElements.filter((k) => k !== kind), kind]
    },
  },
})
