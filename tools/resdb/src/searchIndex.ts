// The per-law full-text index, written by lunr with the German pipeline of lunr-languages. The
// page registers the same pipeline functions before it loads an index.
import lunr from "lunr";
import stemmerSupport from "lunr-languages/lunr.stemmer.support.js";
import german from "lunr-languages/lunr.de.js";

stemmerSupport(lunr);
german(lunr);

export interface IndexedSubdivision {
  id: number;
  description: string;
  title: string;
  plain: string;
}

/** Field names as they appear in the index (and in field-scoped queries such as "heading:Frist"). */
export const FIELDS = { designation: "designation", heading: "heading", text: "text" } as const;

export { lunr };

// The German pipeline (trimmer, stop words, stemmer), run once per distinct word. The builder's
// own pipeline is not part of the written index; the search pipeline written is lunr.de's.
const germanPipeline = new lunr.Pipeline();
germanPipeline.add(...([lunr.de.trimmer, lunr.de.stopWordFilter, lunr.de.stemmer] as lunr.PipelineFunction[]));

const termCache = new Map<string, string | lunr.Token | null>();
// lunr.de indexes a word that trims to nothing (such as "§") as the empty term; a plain "" would
// be dropped by the pipeline, so it stays a token.
const emptyTerm = new lunr.Token("", {});

const germanTerms = ((word: string) => {
  let term = termCache.get(word);
  if (term === undefined) {
    const stemmed = germanPipeline.runString(word);
    term = stemmed.length === 0 ? null : stemmed[0] === "" ? emptyTerm : stemmed[0];
    termCache.set(word, term);
  }
  return term;
}) as unknown as lunr.PipelineFunction;
lunr.Pipeline.registerFunction(germanTerms, "quendal-german-terms");

/** lunr.tokenizer's split (lower case, cut at white space and hyphens), as plain strings. */
function words(value: unknown): string[] {
  if (value == null) return [];
  return String(value)
    .toLowerCase()
    .split(/[\s\-]+/)
    .filter((w) => w !== "");
}

/** Builds a law's index; each document's ref is the subdivision id in decimal. */
export function buildSearchIndex(subdivisions: IndexedSubdivision[]): string {
  const index = lunr(function () {
    this.use(lunr.de);
    // Same terms as lunr.de's pipeline gives, computed once per word: terms as plain strings
    // spare lunr a token object per word.
    this.pipeline.reset();
    this.pipeline.add(germanTerms);
    this.tokenizer = words as unknown as typeof lunr.tokenizer;
    this.ref("id");
    this.field(FIELDS.designation);
    this.field(FIELDS.heading);
    this.field(FIELDS.text);
    for (const s of subdivisions) {
      this.add({
        id: String(s.id),
        [FIELDS.designation]: s.description,
        [FIELDS.heading]: s.title,
        [FIELDS.text]: s.plain,
      });
    }
  });
  return JSON.stringify(index);
}
