import lunr from 'lunr'
import stemmerSupport from 'lunr-languages/lunr.stemmer.support.js'
import german from 'lunr-languages/lunr.de.js'
import { registerGermanTerms } from './searchTerms'

// The stored indices name their term function in their pipeline; lunr can only load them once
// it is registered under that name.
stemmerSupport(lunr)
german(lunr)
registerGermanTerms(lunr)

/** Loads a serialised lunr index (as the resource database stores it). */
export function loadLawIndex(jsonData: string): lunr.Index {
  return lunr.Index.load(JSON.parse(jsonData))
}

export { lunr }
