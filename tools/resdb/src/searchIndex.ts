// The per-law full-text index, written by lunr. Its terms come from one pipeline function shared
// with the page (the page registers it before it loads an index), used both for the documents
// and as the index's search pipeline, so a query is cut into terms as the text was.
import lunr from "lunr";
import stemmerSupport from "lunr-languages/lunr.stemmer.support.js";
import german from "lunr-languages/lunr.de.js";
import { registerGermanTerms } from "../../../web/utils/lawText/searchTerms.ts";
import { findSentenceBreaks } from "./sentences.ts";

stemmerSupport(lunr);
german(lunr);
const germanTerms = registerGermanTerms(lunr);

export interface IndexedSubdivision {
  id: number;
  description: string;
  title: string;
  plain: string;
}

/** Field names as they appear in the index (and in field-scoped queries such as "heading:Frist"). */
export const FIELDS = { designation: "designation", heading: "heading", lead: "lead", text: "text" } as const;

export { lunr };

// How much a match weighs by where it is. A provision whose heading names the query comes before
// one whose text only mentions it; the opening sentence says what a provision is about where a
// law gives its provisions no headings (the Grundgesetz). Length normalisation (b) per field:
// in a heading, the more of it the query covers, the more it weighs.
const WEIGHTS: Record<keyof typeof FIELDS, { boost: number; b: number }> = {
  designation: { boost: 40, b: 0 },
  heading: { boost: 40, b: 1 },
  lead: { boost: 2, b: 1 },
  text: { boost: 1, b: 0.75 },
};
// Among equal matches the earlier subdivision comes first: a boost falling with the position,
// large enough to outlast lunr's rounding of scores to three decimals.
const POSITION_BOOST = 0.01;
// A unit without text of its own (the heading of a part or chapter) comes after the provisions
// that match as well: a student looks for the provision; the table of contents shows the parts.
const HEADING_UNIT_BOOST = 0.25;

/** lunr.tokenizer's split (lower case, cut at white space and hyphens), as plain strings. */
function words(value: unknown): string[] {
  if (value == null) return [];
  return String(value)
    .toLowerCase()
    .split(/[\s\-]+/)
    .filter((w) => w !== "");
}

/** The first sentence of a provision's text; a paragraph number such as "(2)" begins a new one. */
function leadOf(plain: string): string {
  const sentence = findSentenceBreaks(plain)[0]?.end ?? plain.length;
  const paragraph = /[.;:]\s+\(\d+[a-z]?\)\s/.exec(plain);
  return plain.slice(0, Math.min(sentence, paragraph ? paragraph.index + 1 : plain.length));
}

// lunr has one length normalisation for all fields: its field vectors are made field by field,
// each with its own.
interface BuilderInternals {
  fieldTermFrequencies: Record<string, unknown>;
  fieldVectors: Record<string, lunr.Vector>;
  createFieldVectors(): void;
}
const createFieldVectors = (lunr.Builder.prototype as unknown as BuilderInternals).createFieldVectors;

function createFieldVectorsPerField(this: lunr.Builder & BuilderInternals) {
  const all = this.fieldTermFrequencies;
  const vectors: Record<string, lunr.Vector> = {};
  for (const [field, { b }] of Object.entries(WEIGHTS)) {
    this.fieldTermFrequencies = Object.fromEntries(Object.entries(all).filter(([ref]) => ref.startsWith(`${field}/`)));
    this.b(b);
    createFieldVectors.call(this);
    Object.assign(vectors, this.fieldVectors);
  }
  this.fieldTermFrequencies = all;
  this.fieldVectors = vectors;
}

/** Builds a law's index; each document's ref is the subdivision id in decimal. */
export function buildSearchIndex(subdivisions: IndexedSubdivision[]): string {
  const builder = new lunr.Builder();
  builder.pipeline.add(germanTerms);
  builder.searchPipeline.add(germanTerms);
  builder.tokenizer = words as unknown as typeof lunr.tokenizer;
  builder.ref("id");
  for (const [field, { boost }] of Object.entries(WEIGHTS)) builder.field(field, { boost });
  subdivisions.forEach((s, i) => {
    builder.add(
      {
        id: String(s.id),
        [FIELDS.designation]: s.description,
        [FIELDS.heading]: s.title,
        [FIELDS.lead]: leadOf(s.plain),
        [FIELDS.text]: s.plain,
      },
      { boost: (s.plain === "" ? HEADING_UNIT_BOOST : 1) * (1 + POSITION_BOOST * (1 - i / subdivisions.length)) },
    );
  });
  (builder as unknown as BuilderInternals).createFieldVectors = createFieldVectorsPerField;
  return JSON.stringify(builder.build());
}
