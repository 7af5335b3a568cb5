import lunr from 'lunr'

// A student types words, not the engine's query language: what the language cannot read, or
// reads as something nobody typing words means, is searched as the plain words it holds.

// The engine's own reading of a query, which its published types leave out.
type Clause = lunr.Query.Clause & { presence?: lunr.Query.presence }
type Parser = new (text: string, query: lunr.Query) => { parse: () => { clauses: Clause[] } }
const QueryParser = (lunr as unknown as { QueryParser: Parser }).QueryParser

// Beyond two edits a word matches most of a law's words, and slowly.
const MAX_EDIT_DISTANCE = 2

/** The runs of letters and digits: every index term is a word trimmed to these at both ends. */
function plainWords(typed: string): Clause[] {
  return (typed.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []).map(term => ({ term }) as Clause)
}

/**
 * A leading wildcard makes the engine walk every term of the index (seconds on a long law), and
 * a large edit distance nearly so: such a term is read without them.
 */
function bounded(clause: Clause): Clause | undefined {
  const term = clause.term.replace(/^\*+/, '')
  if (term === '') return undefined
  const read = { ...clause, term, usePipeline: clause.usePipeline || !term.includes('*') }
  // The engine reads a clause that has the field at all as fuzzy.
  if ('editDistance' in clause) read.editDistance = Math.min(clause.editDistance, MAX_EDIT_DISTANCE)
  return read
}

/** The clauses of a typed query, or undefined where the engine's language cannot read it. */
function parsed(typed: string, fields: string[]): Clause[] | undefined {
  try {
    return new QueryParser(typed, new lunr.Query(fields)).parse().clauses
  }
  catch (error) {
    if (error instanceof lunr.QueryParseError) return undefined
    throw error
  }
}

// Only terms that must be absent (as "-Miete", read as such) would list every other unit.
const findsSomething = (clauses: Clause[]) => clauses.some(c => c.presence !== lunr.Query.presence.PROHIBITED)

/**
 * The clauses to search for a typed query: the engine's reading where it has one that looks for
 * something, else the typed words; none for a query without words (blanks, signs alone).
 */
export function queryClauses(typed: string, fields: string[]): Clause[] {
  const read = parsed(typed, fields)?.flatMap(clause => bounded(clause) ?? [])
  return read !== undefined && findsSomething(read) ? read : plainWords(typed)
}

/** Searches an index for what a student typed; never throws on the typed text. */
export function searchTyped(index: lunr.Index, typed: string): lunr.Index.Result[] {
  const clauses = queryClauses(typed, (index as unknown as { fields: string[] }).fields)
  if (clauses.length === 0) return []
  return index.query(query => clauses.forEach(clause => query.clause({ ...clause })))
}
