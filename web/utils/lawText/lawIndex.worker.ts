// Holds the search indices of the laws opened, off the page's thread (see lawSearchIndex).
import type lunr from 'lunr'
import { answer, type IndexRequest } from './lawSearchIndex'

const indices = new Map<number, lunr.Index>()

self.onmessage = async (event: MessageEvent<IndexRequest>) => {
  self.postMessage(await answer(indices, event.data))
}
