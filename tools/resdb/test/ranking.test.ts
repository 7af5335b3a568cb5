// The search as the page runs it, on indexes built from the official test laws: what a student
// types finds the provision meant, first.
import { beforeAll, describe, expect, it } from "vitest";
import { indexLaw } from "../src/jobs.ts";
import { parseLaw, type ParsedLaw } from "../src/law.ts";
import { readSources } from "../src/sources.ts";
import { HELD_OUT_LOOKUPS } from "./heldOutLookups.ts";
import { LOOKUPS } from "./lookups.ts";
import { haveRealLaws, markupText, pageLunr, realLaws } from "./support.ts";

const FIRST_ID = 1000;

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
    ["the tuned look-ups", LOOKUPS, 0.85, 0.94],
    ["the held-out look-ups", HELD_OUT_LOOKUPS, 0.8, 0.85],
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
