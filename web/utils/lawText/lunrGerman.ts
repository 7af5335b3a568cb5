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
  const stored = JSON.parse(postingsAsLists(jsonData))
  if (JSON.stringify(stored?.pipeline) !== JSON.stringify([GERMAN_TERMS]))
    throw new Error(`The search index is of an older form (pipeline ${JSON.stringify(stored?.pipeline)})`)
  const index = lunr.Index.load(stored) as lunr.Index & { invertedIndex: Record<string, PostingLists | Posting> }
  const lists = index.invertedIndex as Record<string, PostingLists>
  index.invertedIndex = new Proxy(lists, {
    get: (target, term) => typeof term === 'string' && term in target ? postingOf(target[term], stored.fields) : undefined,
  })
  return index
}

// lunr keeps a term's postings as parsed: per field an object keyed by the refs of the
// subdivisions that hold it, each with its metadata (none here). A ref is a subdivision id, which
// JavaScriptCore takes for an array index, storing each such object as a sparse array: the index
// of a law of 2,750 subdivisions with the smallest ids took over 200 MB. So the postings are read
// as lists of refs, and a term's are made into lunr's form only when a search asks for them.
type PostingLists = { _index: number } & Record<string, number[]>
type Posting = { _index: number } & Record<string, object>

/**
 * The stored index's text with each field's postings `{"12":{},"15":{}}` as a list `[12,15]`;
 * an index whose postings hold metadata as stored.
 */
function postingsAsLists(jsonData: string): string {
  if (/"\d+":\{"/.test(jsonData)) return jsonData
  return jsonData.replace(/"(\d+)":\{\}/g, '$1').replace(/\{([\d,]*)\}/g, '[$1]')
}

function postingOf(lists: PostingLists, fields: string[]): Posting {
  const posting: Record<string, unknown> = { _index: lists._index }
  for (const field of fields) {
    const list = lists[field]
    if (!Array.isArray(list)) {
      posting[field] = list ?? {}
      continue
    }
    const refs: Record<string, object> = {}
    for (const ref of list) refs[ref] = {}
    posting[field] = refs
  }
  return posting as Posting
}

export { lunr }
