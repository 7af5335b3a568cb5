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
export const FIELDS = {
  designation: "designation",
  heading: "heading",
  subject: "subject",
  lead: "lead",
  text: "text",
} as const;

export { lunr };

// How much a match weighs by where it is. A provision whose heading names the query comes before
// one whose text only mentions it; the opening sentence says what a provision is about where a
// law gives its provisions no headings (the Grundgesetz), and only there: where headings say it,
// the opening sentence's terms would only double the text's. The subject (the terms a provision
// introduces: its heading is the term, or its text defines it) comes before a heading that
// qualifies the term ("Nichtigkeit des öffentlich-rechtlichen Vertrags"). Length normalisation
// (b) per field: in a heading, the more of it the query covers, the more it weighs.
const WEIGHTS: Record<keyof typeof FIELDS, { boost: number; b: number }> = {
  designation: { boost: 40, b: 0 },
  heading: { boost: 40, b: 1 },
  subject: { boost: 30, b: 0.5 },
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
    .normalize("NFC")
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

// Words that make a heading's part say something about a term rather than be the term
// ("Besonders schwerer Fall des Diebstahls", "Raub mit Todesfolge", "Geldstrafe neben Freiheitsstrafe").
const QUALIFIERS = new Set(
  (
    "des der dem den die das eines einer einem von vom zu zum zur mit bei beim für gegen in im " +
    "an am auf aus nach über unter vor ohne durch neben wegen trotz zwischen bis als statt außer innerhalb " +
    "außerhalb gegenüber hinsichtlich"
  ).split(" "),
);
const LINKS = new Set(["und", "oder", "sowie"]);
const CONJUNCTIONS = /\s*(?:,|\bund\b|\boder\b|\bsowie\b)\s*/;
// "Begriff des Verwaltungsaktes", "Begriffsbestimmung für …": the heading names what is defined.
const NAMES_TERM = /^Begriff(?:e|sbestimmung(?:en)?)?\s+(?:des|der|für|von)\s+(.+)$/;
// A term defined in the text: "… zu begehren (Verpflichtungsklage)", "1. „Mitbewerber“ jeder …",
// "2. Amtsträger: wer …", "Verwaltungsakt ist jede Verfügung …".
const IN_PARENTHESES = /\p{L} \(([^()]{2,60})\)/gu;
const PARENTHESISED_TERM = /^\p{L}[\p{Ll}-]*(?: (?:und|oder|[\p{L}-]+)){0,3}$/u;
const NOT_TERMS = /^(?:weggefallen|aufgehoben|Inkrafttreten|Änderungsvorschrift(?:en)?)$/;
const NUMBERED_QUOTE = /(?:^|\s)\d+[a-z]?\.\s+„([^“]{2,80})“/gu;
const NUMBERED_COLON = /(?:^|\s)\d+[a-z]?\.\s+(\p{L}[\p{L} -]{1,60}?):\s/gu;
const DEFINING_SENTENCE =
  /(?:^|[.;:]\s+|\(\d+[a-z]?\)\s+)(?:(?:Der|Die|Das|Ein|Eine)\s+)?((?:\p{Ll}+\s+)?\p{Lu}[\p{L}-]+)(?:\s+im\s+Sinne\s+(?:dieses|dieser|des|der)\s+[^,.;]{1,40}?)?\s+(?:ist|sind)\s+(?:jede|jeder|jedes|alle|ein|eine|der|die|das|nur|solche)\s/gu;

// A term named with the provision of this law that it stands in: "die Pressefreiheit (Artikel 5
// Abs. 1)". The provision named is about it; the one that names it refers to it.
const REFERRED_TERM =
  /(\p{Lu}[\p{L}-]+) \((?:Artikel|Art\.|§) (\d+[a-z]?)(?: Abs(?:atz|\.) \d+[a-z]?)?(?: Satz \d+)?(?: Nr\. \d+[a-z]?)?\)/gu;
const DESIGNATION_NUMBER = /^(?:Art|§)\s*(\d+[a-z]?)$/;

/**
 * The terms a provision has as its subject: named by its heading, or defined in its text. A
 * sentence's first word is a defined term only if it is a noun: `lowerCase` holds the words the
 * law also writes in lower case ("sie", "andernfalls").
 */
function subjectsOf(title: string, plain: string, lowerCase: ReadonlySet<string>): string[] {
  const subjects: string[] = [];
  // A heading's adjectives only qualify its term ("Besondere gesetzliche Milderungsgründe" is not
  // about the Gesetz): its nouns, written with a capital, which the law never writes in lower case.
  const nounsOf = (phrase: string) =>
    phrase
      .split(" ")
      .filter((w) => /^\p{Lu}/u.test(w) && !lowerCase.has(w.toLowerCase()))
      .join(" ");
  for (const part of title.replace(/<[^>]*>/g, " ").split(";")) {
    const phrase = part.replace(/\s+/g, " ").trim();
    const named = NAMES_TERM.exec(phrase);
    if (named) subjects.push(named[1]);
    else if (phrase !== "" && !words(phrase).some((w) => QUALIFIERS.has(w))) subjects.push(...phrase.split(CONJUNCTIONS).map(nounsOf));
  }
  for (const [, inner] of plain.matchAll(IN_PARENTHESES))
    if (PARENTHESISED_TERM.test(inner) && !NOT_TERMS.test(inner) && !QUALIFIERS.has(words(inner)[0])) subjects.push(inner);
  for (const [, term] of plain.matchAll(NUMBERED_QUOTE)) subjects.push(term);
  for (const pattern of [NUMBERED_COLON, DEFINING_SENTENCE])
    for (const [, term] of plain.matchAll(pattern)) if (!lowerCase.has(words(term).pop()!)) subjects.push(term);
  return subjects.filter((t) => t.trim() !== "");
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
  // A term is the subject of the first provision that names or defines it: a later one of the
  // same heading (the StGB's two "Verjährungsfrist") comes after it, as the law reads.
  const introduced = new Set<string>();
  const stemOf = (word: string) => String([germanTerms(word as unknown as lunr.Token, 0, [])].flat()[0]);
  const lowerCase = new Set(subdivisions.flatMap((s) => s.plain.match(/(?<![\p{L}\d])\p{Ll}[\p{L}-]*/gu) ?? []));
  const byNumber = new Map<string, number>();
  subdivisions.forEach((s, i) => {
    const number = DESIGNATION_NUMBER.exec(s.description)?.[1];
    if (number && !byNumber.has(number)) byNumber.set(number, i);
  });
  const referred = subdivisions.map((): string[] => []);
  for (const s of subdivisions)
    for (const [, term, number] of s.plain.matchAll(REFERRED_TERM)) {
      const target = byNumber.get(number);
      if (target !== undefined && !lowerCase.has(term.toLowerCase())) referred[target].push(term);
    }
  subdivisions.forEach((s, i) => {
    // A part or chapter only groups the provisions that are about its terms.
    const subject = (s.plain === "" ? [] : [...subjectsOf(s.title, s.plain, lowerCase), ...referred[i]])
      .flatMap(words)
      .filter((word) => {
        if (QUALIFIERS.has(word) || LINKS.has(word)) return false;
        const stem = stemOf(word);
        if (stem === "" || introduced.has(stem)) return false;
        introduced.add(stem);
        return true;
      });
    builder.add(
      {
        id: String(s.id),
        [FIELDS.designation]: s.description,
        [FIELDS.heading]: s.title,
        [FIELDS.subject]: subject.join(" "),
        [FIELDS.lead]: s.title.trim() === "" ? leadOf(s.plain) : "",
        [FIELDS.text]: s.plain,
      },
      { boost: (s.plain === "" ? HEADING_UNIT_BOOST : 1) * (1 + POSITION_BOOST * (1 - i / subdivisions.length)) },
    );
  });
  (builder as unknown as BuilderInternals).createFieldVectors = createFieldVectorsPerField;
  return JSON.stringify(builder.build());
}
