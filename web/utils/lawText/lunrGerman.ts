import lunr from 'lunr'
import stemmerSupport from 'lunr-languages/lunr.stemmer.support.js'
import german from 'lunr-languages/lunr.de.js'
import { GERMAN_TERMS, registerGermanTerms } from './searchTerms'

// The stored indices name their term function in their pipeline; lunr can only load them once
// it is registered under that name.
stemmerSupport(lunr)
german(lunr)
registerGermanTerms(lunr)

/**
 * Loads a serialised lunr index (as the resource database stores it). An index of an older
 * form cut its text otherwise than its queries and is refused.
 */
export function loadLawIndex(jsonData: string): lunr.Index {
  const stored = JSON.parse(jsonData)
  if (JSON.stringify(stored?.pipeline) !== JSON.stringify([GERMAN_TERMS]))
    throw new Error(`The search index is of an older form (pipeline ${JSON.stringify(stored?.pipeline)})`)
  return lunr.Index.load(stored)
}

export { lunr }
