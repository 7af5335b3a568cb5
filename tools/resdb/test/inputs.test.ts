import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import Database from "better-sqlite3";
import { zipSync } from "fflate";
import { afterAll, describe, expect, it } from "vitest";
import { buildDatabase } from "../src/builder.ts";
import { parseLaw } from "../src/law.ts";
import { buildSearchIndex, lunr } from "../src/searchIndex.ts";
import { GERMAN_TERMS } from "../../../web/utils/lawText/searchTerms.ts";
import { haveRealLaws, realLaws, sampleCollections, sampleLaws, tempDir } from "./support.ts";

const temp = tempDir();
afterAll(() => temp.remove());

function dump(file: string) {
  const db = new Database(file, { readonly: true });
  const tables = ["Law", "Subdivision", "Collection", "LawCollection", "Location", "SubdivisionSearchIndex"];
  const out = Object.fromEntries(tables.map((t) => [t, db.prepare(`SELECT * FROM ${t} ORDER BY 1, 2`).all()]));
  db.close();
  return out;
}

describe("the inputs", () => {
  it("reads the portal's zip archives like the documents themselves", async () => {
    const zips = join(temp.dir, "zips");
    mkdirSync(zips);
    for (const f of readdirSync(sampleLaws)) {
      const archive = zipSync({ [f.replace(".xml", "").toUpperCase() + ".xml"]: readFileSync(join(sampleLaws, f)), "bild.jpg": new Uint8Array([1, 2]) });
      writeFileSync(join(zips, f.replace(".xml", ".zip")), archive);
    }
    const fromFolder = join(temp.dir, "folder.sqlite");
    const fromZips = join(temp.dir, "zips.sqlite");
    await buildDatabase({ lawsDir: sampleLaws, collectionsFile: sampleCollections, out: fromFolder });
    await buildDatabase({ lawsDir: zips, collectionsFile: sampleCollections, out: fromZips });
    expect(dump(fromZips)).toEqual(dump(fromFolder));
  });

  it.skipIf(!haveRealLaws)("gives the same database from worker threads as from one thread", async () => {
    const one = join(temp.dir, "one.sqlite");
    const many = join(temp.dir, "many.sqlite");
    await buildDatabase({ lawsDir: realLaws, out: one, workers: 1 });
    await buildDatabase({ lawsDir: realLaws, out: many, workers: 4 });
    expect(readFileSync(many).equals(readFileSync(one))).toBe(true);
  });
});

describe("the search index", () => {
  const files = [join(sampleLaws, "qgewg.xml"), ...(haveRealLaws ? [join(realLaws, "gg.xml")] : [])];
  it.each(files)("cuts queries with the function that cut the text of %s", (file) => {
    const law = parseLaw(file, readFileSync(file, "utf8"));
    const docs = law.subdivisions.map((s, i) => ({ id: 500 + i, description: s.description, title: s.title, plain: s.plain }));
    const stored = JSON.parse(buildSearchIndex(docs));
    expect(stored.pipeline).toEqual([GERMAN_TERMS]);
    const index = lunr.Index.load(stored);
    // Every word of the text, typed as a query, finds its subdivision.
    docs.forEach((doc, i) => {
      if (i % 5 !== 0) return;
      for (const word of doc.plain.split(/\s+/).filter((w) => /^\p{L}+[.,;]?$/u.test(w)).slice(0, 20))
        expect(index.search(word).map((h) => h.ref), word).toContain(String(doc.id));
    });
  });

  it.each([
    ["Würde", ["wurd", "würd"]],
    ["wurde", ["wurd"]],
    ["Verträge", ["vertrag", "verträg"]],
    ["Straße", ["strass"]],
    ["nicht", ["nicht"]],
    ["§", [""]],
  ])("makes %s the terms %j", (word, terms) => {
    expect(lunr.Pipeline.load([GERMAN_TERMS]).runString(word.toLowerCase())).toEqual(terms);
  });
});
