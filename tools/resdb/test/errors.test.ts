import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildDatabase } from "../src/builder.ts";
import { repo, sampleLaws, tempDir } from "./support.ts";

const header = (abbr: string) =>
  `<?xml version="1.0" encoding="UTF-8" ?>\n<dokumente>\n<norm><metadaten>${abbr}<langue>Testgesetz</langue></metadaten></norm>\n`;
const provision = '<norm><metadaten><enbez>§ 1</enbez></metadaten><textdaten><text format="XML"><Content><P>Text.</P></Content></text></textdaten></norm>\n';

describe("a build from bad input", () => {
  let temp: ReturnType<typeof tempDir>;
  let laws: string;
  let out: string;
  beforeEach(() => {
    temp = tempDir();
    laws = join(temp.dir, "laws");
    out = join(temp.dir, "out", "default.sqlite");
    spawnSync("mkdir", ["-p", laws, join(temp.dir, "out")]);
    for (const f of readdirSync(sampleLaws)) copyFileSync(join(sampleLaws, f), join(laws, f));
  });
  afterEach(() => temp.remove());

  const build = (collections?: string) => buildDatabase({ lawsDir: laws, collectionsFile: collections, out });
  const nothingWritten = () => expect(readdirSync(join(temp.dir, "out"))).toEqual([]);

  // Each row: the case, the file written into the law folder, its text, what the message says.
  const cases: [string, string, string, RegExp][] = [
    ["a malformed document", "kaputt.xml", header("<jurabk>K</jurabk>") + "<norm><metadaten>\n<enbez>§ 1</metadaten></norm>\n</dokumente>",
      /kaputt\.xml:5: unexpected close tag/],
    ["a document that ends early", "kurz.xml", header("<jurabk>K</jurabk>") + provision, /kurz\.xml:\d+: .*unclosed tag/],
    ["an undefined entity", "entity.xml", header("<jurabk>E</jurabk>") + "<norm><metadaten><enbez>&nbsp;</enbez></metadaten></norm></dokumente>",
      /entity\.xml:4: undefined entity/],
    ["a document without abbreviation", "ohne.xml", header("") + provision + "</dokumente>", /ohne\.xml:3: the law has no abbreviation/],
    ["a document of another kind", "fremd.xml", "<?xml version=\"1.0\"?>\n<gesetz/>", /fremd\.xml:2: not a law document/],
    ["a document that is not UTF-8", "latin.xml", "<?xml version=\"1.0\"?><dokumente>\xe4</dokumente>", /latin\.xml: the document is not valid UTF-8/],
  ];

  it.each(cases)("stops at %s, naming the file and line, and writes nothing", async (_what, name, text, message) => {
    writeFileSync(join(laws, name), name === "latin.xml" ? Buffer.from(text, "latin1") : text);
    await expect(build()).rejects.toThrow(message);
    nothingWritten();
  });

  it("stops at a duplicate abbreviation, naming both files", async () => {
    copyFileSync(join(laws, "tgo.xml"), join(laws, "tgo-kopie.xml"));
    await expect(build()).rejects.toThrow(/tgo\.xml: the abbreviation "TGO" is already used by .*tgo-kopie\.xml/);
    nothingWritten();
  });

  it("stops at an unknown collection entry, naming the file and the abbreviation", async () => {
    const collections = join(temp.dir, "collections.json");
    writeFileSync(collections, JSON.stringify({ collections: [{ name: "Alles", laws: ["TGO", "XYZ"] }] }));
    await expect(build(collections)).rejects.toThrow(/collections\.json: collection "Alles" names the unknown law abbreviation "XYZ"/);
    nothingWritten();
  });

  it("stops at a collections file that is not JSON", async () => {
    const collections = join(temp.dir, "collections.json");
    writeFileSync(collections, "{ collections: ");
    await expect(build(collections)).rejects.toThrow(/collections\.json: cannot read the collections/);
    nothingWritten();
  });

  it("keeps a database built before when a later build fails", async () => {
    await build();
    const before = readFileSync(out);
    writeFileSync(join(laws, "kaputt.xml"), "<dokumente><norm></dokumente>");
    await expect(build()).rejects.toThrow(/kaputt\.xml/);
    expect(readFileSync(out).equals(before)).toBe(true);
    expect(readdirSync(join(temp.dir, "out"))).toEqual(["default.sqlite"]);
  });

  it("fails from the worker threads the same way", async () => {
    writeFileSync(join(laws, "kaputt.xml"), header("<jurabk>K</jurabk>") + "<norm>\n</dokumente>");
    await expect(buildDatabase({ lawsDir: laws, out, workers: 3 })).rejects.toThrow(/kaputt\.xml:5: unexpected close tag/);
    nothingWritten();
  });

  it("exits with 1 and the message on the command line", () => {
    writeFileSync(join(laws, "ohne.xml"), header("") + provision + "</dokumente>");
    const run = spawnSync(join(repo, "node_modules/.bin/tsx"), ["tools/resdb/build.ts", "--laws", laws, "--out", out], {
      cwd: repo,
      encoding: "utf8",
    });
    expect(run.status).toBe(1);
    expect(run.stderr).toMatch(/resource database not built: .*ohne\.xml:3: the law has no abbreviation/);
    expect(existsSync(out)).toBe(false);
  });
});
