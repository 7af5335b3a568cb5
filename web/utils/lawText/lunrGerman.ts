import lunr from 'lunr'
import stemmerSupport from 'lunr-languages/lunr.stemmer.support.js'
import german from 'lunr-languages/lunr.de.js'

// The stored indices are built with the German pipeline; lunr can only load
// them once "trimmer-de" and "stemmer-de" are registered under those names.
stemmerSupport(lunr)
german(lunr)

/** Loads a serialised lunr index (as the resource database stores it). */
export function loadLawIndex(jsonData: string): lunr.Index {
  return lunr.Index.load(JSON.parse(jsonData))
}

export { lunr }
