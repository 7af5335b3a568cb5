// How the words of a law become index terms. The resource database builder writes every index
// with this one pipeline function, for its documents and as the index's search pipeline, so a
// query is cut into terms exactly as the law's text was. Shared by the builder and the page.
import type lunr from 'lunr'

/** The name the index's pipeline refers to: an index loads only where it is registered. */
export const GERMAN_TERMS = 'quendal-german-terms'

interface GermanLunr {
  Token: typeof lunr.Token
  Pipeline: typeof lunr.Pipeline
  de: { trimmer: (word: string) => string, stemmer: (word: string) => string }
}

const UMLAUT = /[äöü]/
const FOLD: Record<string, string> = { ä: 'a', ö: 'o', ü: 'u' }

/**
 * Registers the term function with a lunr on which lunr-languages' German support is installed,
 * and answers it. No stop word is dropped: "nicht", "ohne", "kein" carry meaning in law text.
 * A word becomes its German stem, which folds umlauts ("Würde" and "wurde" share "wurd", as do
 * "Vertrag" and "Verträge"); a word with an umlaut also keeps its stem spelt with the umlaut
 * ("würd"), so that "Würde" as typed ranks the provisions that say "Würde" above those that
 * say "wurde".
 */
export function registerGermanTerms(lunrInstance: unknown): lunr.PipelineFunction {
  const { Token, Pipeline, de } = lunrInstance as GermanLunr
  // lunr drops a plain "" from a pipeline; a word that trims to nothing (such as "§") has always
  // been the empty term, so it stays a token.
  const emptyTerm = new Token('', {})
  const cache = new Map<string, string | string[] | lunr.Token>()

  const termsOf = (word: string): string | string[] | lunr.Token => {
    const trimmed = de.trimmer(word)
    if (trimmed === '') return emptyTerm
    const stem = de.stemmer(trimmed)
    if (!UMLAUT.test(trimmed)) return stem
    // The stemmer only cuts endings (after writing ß as ss and folding umlauts), so the stem is
    // the start of the word so written.
    const spelt = trimmed.replace(/ß/g, 'ss')
    const withUmlauts = spelt.slice(0, stem.length)
    const folds = withUmlauts.replace(/[äöü]/g, c => FOLD[c]) === stem
    return folds && UMLAUT.test(withUmlauts) ? [stem, withUmlauts] : stem
  }

  // Called with plain strings by the builder and with tokens by a query.
  const germanTerms = ((token: string | lunr.Token) => {
    const word = token.toString()
    let terms = cache.get(word)
    if (terms === undefined) {
      terms = termsOf(word)
      cache.set(word, terms)
    }
    return terms
  }) as unknown as lunr.PipelineFunction
  Pipeline.registerFunction(germanTerms, GERMAN_TERMS)
  return germanTerms
}
