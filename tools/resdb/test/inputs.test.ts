import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import Database from "better-sqlite3";
import { zipSync } from "fflate";
import { afterAll, describe, expect, it } from "vitest";
import { buildDatabase } from "../src/builder.ts";
import { parseLaw } from "../src/law.ts";
import { buildSearchIndex, lunr } from "../src/searchIndex.ts";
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
  // lunr with lunr.de as the manual has it: what the faster builder must give byte for byte.
  function stockIndex(docs: { id: number; description: string; title: string; plain: string }[]): string {
    return JSON.stringify(
      lunr(function () {
        this.use(lunr.de);
        this.ref("id");
        this.field("designation");
        this.field("heading");
        this.field("text");
        for (const d of docs) this.add({ id: String(d.id), designation: d.description, heading: d.title, text: d.plain });
      }),
    );
  }

  const files = [join(sampleLaws, "qgewg.xml"), ...(haveRealLaws ? [join(realLaws, "gg.xml"), join(realLaws, "stgb.xml")] : [])];
  it.each(files)("equals the one lunr.de writes for %s", (file) => {
    const law = parseLaw(file, readFileSync(file, "utf8"));
    const docs = law.subdivisions.map((s, i) => ({ id: 500 + i, description: s.description, title: s.title, plain: s.plain }));
    const index = buildSearchIndex(docs);
    expect(index).toBe(stockIndex(docs));
    expect(JSON.parse(index).pipeline).toEqual(["trimmer-de", "stemmer-de"]);
  });
});
