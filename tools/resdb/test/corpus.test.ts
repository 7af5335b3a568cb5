import { join } from "node:path";
import Database from "better-sqlite3";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildDatabase } from "../src/builder.ts";
import type { SubdivisionRow } from "../src/database.ts";
import { parseXml } from "../src/xml.ts";
import { GERMAN_TERMS } from "../../../web/utils/lawText/searchTerms.ts";
import {
  haveRealLaws,
  markupText,
  pageLunr,
  readSourceLaws,
  realLaws,
  sampleCollections,
  sampleLaws,
  tempDir,
  type SourceLaw,
} from "./support.ts";

// The columns of every table in the order the program reads them, with their storage class.
const COLUMNS: Record<string, [string, "integer" | "text"][]> = {
  Law: [["id", "integer"], ["title", "text"], ["abbr", "text"], ["published", "text"], ["footnote", "text"]],
  Subdivision: [
    ["id", "integer"], ["description", "text"], ["title", "text"], ["content", "text"],
    ["footnotes", "text"], ["law", "integer"], ["parent", "integer"],
  ],
  Collection: [["id", "integer"], ["name", "text"]],
  LawCollection: [["law", "integer"], ["collection", "integer"]],
  Location: [["periodical", "text"], ["cite", "text"], ["law", "integer"]],
  SubdivisionSearchIndex: [["law", "integer"], ["json_data", "text"]],
  DatabaseDependency: [["name", "text"], ["description", "text"], ["depends_on", "text"], ["version", "integer"]],
};

/** Some words of a text that a search for them must find: long and plain. */
function searchableWords(text: string): string[] {
  const words = text.split(/[\s\-]+/).filter((w) => /^\p{L}{6,}$/u.test(w));
  return [words[0], words[Math.floor(words.length / 2)], words[words.length - 1]].filter(Boolean);
}

const corpora: { name: string; laws: string; collections?: string; run: boolean }[] = [
  { name: "the sample corpus", laws: sampleLaws, collections: sampleCollections, run: true },
  { name: "the official test laws", laws: realLaws, run: haveRealLaws },
];
if (!haveRealLaws) {
  if (process.env.CI === "true") throw new Error(`the official test laws are missing: ${realLaws}`);
  console.warn(`tests on the official laws skipped: ${realLaws} is missing`);
}

describe.each(corpora.filter((c) => c.run))("the database built from $name", ({ laws, collections }) => {
  const temp = tempDir();
  const file = join(temp.dir, "default.sqlite");
  let db: Database.Database;
  let sources: SourceLaw[];
  let lawIdByAbbr: Map<string, number>;
  const rowsOf = (law: number) =>
    db.prepare("SELECT * FROM Subdivision WHERE law = ? ORDER BY id ASC").all(law) as SubdivisionRow[];

  beforeAll(async () => {
    await buildDatabase({ lawsDir: laws, collectionsFile: collections, out: file });
    db = new Database(file, { readonly: true, fileMustExist: true });
    sources = readSourceLaws(laws);
    const lawRows = db.prepare("SELECT id, abbr FROM Law").all() as { id: number; abbr: string }[];
    lawIdByAbbr = new Map(lawRows.map((r) => [r.abbr, r.id]));
  });
  afterAll(() => {
    db?.close();
    temp.remove();
  });

  it("opens, with every table's columns in the order the program reads them", () => {
    expect(db.pragma("integrity_check", { simple: true })).toBe("ok");
    for (const [table, columns] of Object.entries(COLUMNS)) {
      const names = (db.pragma(`table_info(${table})`) as { name: string }[]).map((c) => c.name);
      expect(names, table).toEqual(columns.map(([name]) => name));
    }
  });

  it("holds an integer in every integer column and a text in every text column", () => {
    for (const [table, columns] of Object.entries(COLUMNS))
      for (const [column, type] of columns) {
        const wrong = db.prepare(`SELECT count(*) AS n FROM ${table} WHERE typeof(${column}) != ?`).get(type) as {
          n: number;
        };
        expect(wrong.n, `${table}.${column}`).toBe(0);
      }
  });

  it("has one law per document, with an index and a location each", () => {
    expect(lawIdByAbbr.size).toBe(sources.length);
    for (const source of sources) expect(lawIdByAbbr.has(source.abbr), source.file).toBe(true);
    const count = (sql: string) => (db.prepare(sql).get() as { n: number }).n;
    expect(count("SELECT count(*) AS n FROM SubdivisionSearchIndex")).toBe(sources.length);
    expect(count("SELECT count(DISTINCT law) AS n FROM Location")).toBe(sources.length);
    expect(db.prepare("SELECT * FROM DatabaseDependency WHERE depends_on = 'user'").all()).toEqual([
      { name: "default", description: "Schema der Benutzerdatenbank", depends_on: "user", version: 4 },
    ]);
  });

  it("numbers the subdivisions of each law consecutively, in document order, each id once", () => {
    const all: number[] = [];
    for (const source of sources) {
      const rows = rowsOf(lawIdByAbbr.get(source.abbr)!);
      expect(rows.length, source.file).toBe(source.provisions.length);
      rows.forEach((row, i) => expect(row.id, source.file).toBe(rows[0].id + i));
      all.push(...rows.map((r) => r.id));
    }
    all.sort((a, b) => a - b);
    expect(all).toEqual(all.map((_, i) => i + 1));
  });

  it("points every parent at an earlier heading of the same law, or -1", () => {
    for (const [, law] of lawIdByAbbr) {
      const rows = rowsOf(law);
      const ids = new Set(rows.map((r) => r.id));
      for (const row of rows)
        if (row.parent !== -1) {
          expect(ids.has(row.parent), `subdivision ${row.id}`).toBe(true);
          expect(row.parent).toBeLessThan(row.id);
        }
    }
  });

  it("keeps every character of every provision and of its footnotes", () => {
    const lost: string[] = [];
    for (const source of sources) {
      const rows = rowsOf(lawIdByAbbr.get(source.abbr)!);
      source.provisions.forEach((provision, i) => {
        const row = rows[i];
        if (markupText(row.content) !== provision.text) lost.push(`${source.file}: ${row.description} (text)`);
        const footnotes = /\S/.test(provision.footnotes) ? provision.footnotes : "";
        if (markupText(row.footnotes) !== footnotes) lost.push(`${source.file}: ${row.description} (footnotes)`);
      });
    }
    expect(lost).toEqual([]);
  });

  it("writes well-formed markup", () => {
    const rows = db.prepare("SELECT id, content, footnotes FROM Subdivision").all() as SubdivisionRow[];
    for (const row of rows) {
      expect(() => parseXml(`content ${row.id}`, `<r>${row.content}</r>`)).not.toThrow();
      expect(() => parseXml(`footnotes ${row.id}`, `<r>${row.footnotes}</r>`)).not.toThrow();
    }
  });

  it("writes indexes that load only with the term function and find provisions by their words", () => {
    const { lunr, register } = pageLunr();
    const indexes = db.prepare("SELECT law, json_data FROM SubdivisionSearchIndex").all() as {
      law: number;
      json_data: string;
    }[];
    expect(() => lunr.Index.load(JSON.parse(indexes[0].json_data))).toThrow(new RegExp(GERMAN_TERMS));
    register();
    let searched = 0;
    for (const { law, json_data } of indexes) {
      const index = lunr.Index.load(JSON.parse(json_data));
      const rows = rowsOf(law);
      for (const row of rows.filter((_, i) => i % 7 === 0)) {
        for (const word of searchableWords(markupText(row.content, " "))) {
          const refs = index.search(word).map((hit: { ref: string }) => hit.ref);
          expect(refs, `${word} in subdivision ${row.id}`).toContain(String(row.id));
          searched++;
        }
      }
      const first = rows.find((r) => r.description !== "");
      if (first) {
        const refs = index.search(`designation:${first.description.split(" ").pop()}`).map((h: { ref: string }) => h.ref);
        expect(refs).toContain(String(first.id));
      }
    }
    expect(searched).toBeGreaterThan(10);
  });

  it("serves the program's lookups by law and its order by abbreviation from indexes", () => {
    const plan = (sql: string) =>
      (db.prepare(`EXPLAIN QUERY PLAN ${sql}`).all() as { detail: string }[]).map((r) => r.detail).join("; ");
    expect(plan("SELECT * FROM Subdivision WHERE law = 1 ORDER BY id ASC")).toMatch(/USING INDEX SubdivisionByLaw/);
    expect(plan("SELECT * FROM SubdivisionSearchIndex WHERE law = 1")).toMatch(/INTEGER PRIMARY KEY/);
    expect(plan("SELECT * FROM Location WHERE law = 1")).toMatch(/USING INDEX LocationByLaw/);
    expect(plan("SELECT * FROM LawCollection WHERE law = 1")).toMatch(/USING PRIMARY KEY/);
    expect(plan("SELECT * FROM LawCollection WHERE collection = 1")).toMatch(/USING COVERING INDEX LawCollectionByCollection/);
    expect(plan("SELECT * FROM Law ORDER BY abbr ASC")).toMatch(/USING INDEX LawByAbbr/);
  });
});
