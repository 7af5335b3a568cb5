import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import Database from "better-sqlite3";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildDatabase } from "../src/builder.ts";
import { splitSentences } from "../src/sentences.ts";
import { haveRealLaws, readSourceLaws, realLaws, sampleCollections, sampleLaws, tempDir } from "./support.ts";

// The sample corpus must show every feature the reader draws.
describe("the sample corpus", () => {
  const temp = tempDir();
  let db: Database.Database;
  let rows: { id: number; description: string; content: string; footnotes: string; parent: number; law: number }[];
  const some = (pattern: RegExp) => rows.some((r) => pattern.test(r.content));

  beforeAll(async () => {
    const file = join(temp.dir, "default.sqlite");
    await buildDatabase({ lawsDir: sampleLaws, collectionsFile: sampleCollections, out: file });
    db = new Database(file, { readonly: true });
    rows = db.prepare("SELECT * FROM Subdivision ORDER BY id").all() as typeof rows;
  });
  afterAll(() => {
    db?.close();
    temp.remove();
  });

  it("holds several laws of realistic size", () => {
    const laws = db.prepare("SELECT law, count(*) AS n FROM Subdivision GROUP BY law").all() as { n: number }[];
    expect(laws.length).toBeGreaterThanOrEqual(4);
    expect(laws.every((l) => l.n >= 12)).toBe(true);
    expect(rows.length).toBeGreaterThanOrEqual(60);
  });

  it("has three levels of structure above a provision", () => {
    const byId = new Map(rows.map((r) => [r.id, r]));
    const depth = (r: (typeof rows)[number]): number => (r.parent === -1 ? 0 : 1 + depth(byId.get(r.parent)!));
    expect(Math.max(...rows.map(depth))).toBeGreaterThanOrEqual(3);
  });

  it("has numbered paragraphs with numbered sentences", () => {
    expect(some(/<mp><pn>\(1\)<\/pn><s><idx>1<\/idx>[^<]+<\/s> <s><idx>2<\/idx>/)).toBe(true);
    expect(some(/<idx>3<\/idx>/)).toBe(true);
    expect(some(/<pn>\(2a\)<\/pn>/)).toBe(true);
  });

  it("has nested lists, tables with spans, a list in a table cell and a table in a list item", () => {
    expect(some(/<LA[^>]*>[^<]*<DL/)).toBe(true);
    expect(some(/<entry[^>]*namest="[^"]+"[^>]*nameend=/)).toBe(true);
    expect(some(/<entry[^>]*morerows="1"/)).toBe(true);
    expect(some(/<entry[^>]*>[^<]*<DL/)).toBe(true);
    expect(some(/<LA[^>]*>[^<]*<table/)).toBe(true);
    expect(some(/<thead>/)).toBe(true);
  });

  it("has footnotes, character references and a provision without text", () => {
    expect(rows.some((r) => r.footnotes !== "")).toBe(true);
    expect(rows.some((r) => r.footnotes.includes('"'))).toBe(true);
    const sources = readdirSync(sampleLaws).map((f) => readFileSync(join(sampleLaws, f), "utf8")).join("");
    expect(sources).toMatch(/&#8364;/);
    expect(sources).toMatch(/&#8222;/);
    expect(sources).toMatch(/&lt;/);
    expect(some(/€/)).toBe(true);
    expect(some(/„V“/)).toBe(true);
    const empty = rows.filter((r) => r.content === "" && /^(§|Art)/.test(r.description));
    expect(empty.length).toBeGreaterThan(0);
  });

  it("writes the header texts and lists the official citation first", () => {
    const law = db.prepare("SELECT * FROM Law WHERE abbr = 'AktAufbG'").get() as Record<string, string | number>;
    expect(law.title).toBe("Gesetz über die Aufbewahrung, Aussonderung und Archivierung kommunaler Akten");
    expect(law.published).toBe("Ausfertigungsdatum: 21.06.2016; Fundstelle: GVBl 2016, 1188; Fundstelle: Amtsblatt 2016, 77");
    expect(String(law.footnote).split("\n")).toEqual([
      "Neugefasst durch Bek. v. 2.3.2020 GVBl 210;",
      "Stand: zuletzt geändert durch Art. 4 G v. 11.10.2023 GVBl Nr. 288",
      "Sonstiger Hinweis: Ersetzt G v. 5.4.1979 GVBl 96 (AktAufbG 1979)",
      "Dieses Gesetz dient auch der Umsetzung der Empfehlungen der Archivkonferenz vom 12. November 2015.",
      "Fußnote: (+++ Textnachweis ab: 1.1.2017 +++)",
    ]);
    const first = db.prepare("SELECT * FROM Location WHERE law = ?").get(law.id);
    expect(first).toEqual({ periodical: "GVBl", cite: "2016, 1188", law: law.id });
  });

  it.skipIf(!haveRealLaws)("copies no text from the official laws", () => {
    const official = readSourceLaws(realLaws)
      .flatMap((l) => l.provisions.map((p) => p.text))
      .join(" ")
      .replace(/\s+/g, " ");
    const copied = readSourceLaws(sampleLaws)
      .flatMap((l) => l.provisions.flatMap((p) => splitSentences(p.text.replace(/\s+/g, " "))))
      .filter((s) => s.length >= 60 && official.includes(s));
    expect(copied).toEqual([]);
  });
});
