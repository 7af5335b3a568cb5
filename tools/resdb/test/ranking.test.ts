// The search as the page runs it, on indexes built from the official test laws: what a student
// types finds the provision meant, first.
import { beforeAll, describe, expect, it } from "vitest";
import { indexLaw } from "../src/jobs.ts";
import { buildSearchIndex } from "../src/searchIndex.ts";
import { parseLaw, type ParsedLaw } from "../src/law.ts";
import { readSources } from "../src/sources.ts";
import { HELD_OUT_LOOKUPS } from "./heldOutLookups.ts";
import { LOOKUPS } from "./lookups.ts";
import { haveRealLaws, markupText, pageLunr, realLaws } from "./support.ts";

const FIRST_ID = 1000;

// Small laws, each with the provision that introduces the term looked up and others that only
// mention it or whose headings qualify it: [designation, heading, text].
type Provision = [string, string, string];
const mentions = (term: string) => `Die ${term} gilt. Für die ${term} gilt dies. Die ${term} bleibt.`;
const INTRODUCING: { name: string; provisions: Provision[]; query: string; first: string }[] = [
  {
    name: "a text that defines the term in parentheses, before headings that qualify it",
    provisions: [
      ["§ 1", "Nichtigkeit des öffentlich-rechtlichen Vertrags", `Ein öffentlich-rechtlicher Vertrag ist nichtig. ${mentions("Vertrag")}`],
      ["§ 2", "Zulässigkeit des öffentlich-rechtlichen Vertrags", "Ein Rechtsverhältnis kann durch Vertrag begründet werden (öffentlich-rechtlicher Vertrag)."],
    ],
    query: "öffentlich-rechtlicher Vertrag",
    first: "§ 2",
  },
  {
    name: "the first of two provisions with the term as heading",
    provisions: [
      ["§ 1", "Verjährungsfrist", "Die Verfolgung verjährt nach Jahren."],
      ["§ 2", "Verjährungsfrist", `Die Vollstreckung verjährt. ${mentions("Verjährungsfrist")}`],
    ],
    query: "Verjährungsfrist",
    first: "§ 1",
  },
  {
    name: "a heading that names the term as what is defined",
    provisions: [
      ["§ 1", "Nebenbestimmungen zum Verwaltungsakt", `Ein Verwaltungsakt darf befristet werden. ${mentions("Verwaltungsakt")}`],
      ["§ 2", "Begriff des Verwaltungsaktes", "Jede hoheitliche Maßnahme einer Behörde."],
    ],
    query: "Verwaltungsakt",
    first: "§ 2",
  },
  {
    name: "a numbered definition in quotation marks",
    provisions: [
      ["§ 1", "Schutz", mentions("Mitbewerber")],
      ["§ 2", "Begriffsbestimmungen", "Im Sinne dieses Gesetzes ist 1. „Mitbewerber“ jeder Unternehmer; 2. „Nachricht“ jede Information."],
    ],
    query: "Mitbewerber",
    first: "§ 2",
  },
  {
    name: "a defining sentence in a law without headings",
    provisions: [
      ["Art 1", "", `Die Allgemeinverfügung wird bekannt gegeben. ${mentions("Allgemeinverfügung")}`],
      ["Art 2", "", "Allgemeinverfügung ist ein Verwaltungsakt, der sich an einen Personenkreis richtet."],
    ],
    query: "Allgemeinverfügung",
    first: "Art 2",
  },
  {
    name: "the provision a text refers to for the term, before the text that refers",
    provisions: [
      ["Art 1", "", "Jeder hat das Recht, seine Meinung frei zu äußern. Die Pressefreiheit wird gewährleistet."],
      ["Art 2", "", "Wer die Pressefreiheit (Artikel 1 Abs. 1) missbraucht, verwirkt sie."],
    ],
    query: "Pressefreiheit",
    first: "Art 1",
  },
  {
    name: "a provision before the part whose heading is the term",
    provisions: [
      ["Teil 1", "Amtshilfe", ""],
      ["§ 1", "Amtshilfepflicht", "Jede Behörde leistet anderen Behörden ergänzende Hilfe (Amtshilfe)."],
    ],
    query: "Amtshilfe",
    first: "§ 1",
  },
  {
    name: "a term written with a combining diaeresis, found as typed",
    provisions: [
      ["§ 1", "Zweck", "Dies soll etwas ermo\u0308glichen."],
      ["§ 2", "Ziel", "Dies soll nichts verhindern."],
    ],
    query: "ermöglichen",
    first: "§ 1",
  },
];

describe("the provision that introduces a term", () => {
  const { lunr, register } = pageLunr();
  register();
  it.each(INTRODUCING)("comes first: $name", ({ provisions, query, first }) => {
    const subdivisions = provisions.map(([description, title, text], i) => ({ id: FIRST_ID + i, description, title, plain: text }));
    const index = lunr.Index.load(JSON.parse(buildSearchIndex(subdivisions)));
    const found = index.search(query).map((hit: { ref: string }) => provisions[Number(hit.ref) - FIRST_ID][0]);
    expect(found[0], found.join(", ")).toBe(first);
  });
});

describe.skipIf(!haveRealLaws)("the search on the official test laws", () => {
  const laws = new Map<string, { law: ParsedLaw; search: (query: string) => string[] }>();
  const { lunr, register } = pageLunr();
  register();

  beforeAll(() => {
    for (const source of readSources(realLaws)) {
      const law = parseLaw(source.name, source.text);
      const index = lunr.Index.load(JSON.parse(indexLaw(law, FIRST_ID)));
      const search = (query: string) =>
        index.search(query).map((hit: { ref: string }) => law.subdivisions[Number(hit.ref) - FIRST_ID].description);
      laws.set(law.abbr, { law, search });
    }
  });
  const lawOf = (abbr: string) => laws.get(abbr)!;

  it.each([
    ["GG", "Würde", "Art 1"],
    ["GG", "würde", "Art 1"],
    ["GG", "Asylrecht", "Art 16a"],
    ["StGB", "Diebstahl", "§ 242"],
    ["StGB", "Raub", "§ 249"],
    ["StGB", "Körperverletzung", "§ 223"],
  ])("%s %s gives %s first", (abbr, query, first) => {
    expect(lawOf(abbr).search(query)[0]).toBe(first);
  });

  it("finds the words a stop-word list would drop, in every unit that holds them", () => {
    const { law, search } = lawOf("GG");
    for (const word of ["nicht", "ohne", "kein", "gegen", "sein"]) {
      const holding = law.subdivisions
        .filter((s) => new RegExp(`(^|[^\\p{L}])${word}([^\\p{L}]|$)`, "iu").test(markupText(s.content, " ")))
        .map((s) => s.description);
      expect(holding.length, word).toBeGreaterThan(0);
      const found = new Set(search(word));
      expect(holding.filter((d) => !found.has(d)), word).toEqual([]);
    }
  });

  // The table tuned on, and the one kept apart from the tuning, each with its floors.
  it.each([
    ["the tuned look-ups", LOOKUPS, 0.95, 0.97],
    ["the held-out look-ups", HELD_OUT_LOOKUPS, 0.8, 0.88],
  ])("puts the provision %s name first (or among the first three) often enough", (name, table, firstShare, topThreeShare) => {
    const missed: string[] = [];
    let first = 0;
    let topThree = 0;
    for (const { law, query, first: wanted } of table) {
      expect(lawOf(law).law.subdivisions.map((s) => s.description), `${law} ${wanted}`).toContain(wanted);
      const position = lawOf(law).search(query).indexOf(wanted);
      if (position === 0) first++;
      if (position >= 0 && position < 3) topThree++;
      else missed.push(`${law} "${query}": ${wanted} at ${position}`);
    }
    console.log(`${name}: ${first} of ${table.length} first, ${topThree} among the first three`);
    expect(first / table.length).toBeGreaterThanOrEqual(firstShare);
    expect(topThree / table.length, missed.join("\n")).toBeGreaterThanOrEqual(topThreeShare);
  });
});
