// Shared by the tests: temporary folders, the two corpora, and independent readers of the
// source documents and of the markup written to the database.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { DomUtils, parseDocument } from "htmlparser2";
import type { AnyNode } from "domhandler";
import { readSources } from "../src/sources.ts";
import { registerGermanTerms } from "../../../web/utils/lawText/searchTerms.ts";
import { childElements, firstChild, parseXml, textOf, type XmlElement } from "../src/xml.ts";

export const repo = resolve(import.meta.dirname, "../../..");
export const sampleLaws = join(repo, "resources/laws");
export const sampleCollections = join(repo, "resources/collections.json");
export const realLaws = resolve(repo, "../shared/laws/gii");
export const haveRealLaws = existsSync(realLaws);

/** A lunr of its own, as the page has it: the term function registered before loading. */
export function pageLunr() {
  const require = createRequire(import.meta.url);
  for (const m of ["lunr", "lunr-languages/lunr.stemmer.support.js", "lunr-languages/lunr.de.js"])
    delete require.cache[require.resolve(m)];
  const lunr = require("lunr");
  return {
    lunr,
    register() {
      require("lunr-languages/lunr.stemmer.support.js")(lunr);
      require("lunr-languages/lunr.de.js")(lunr);
      registerGermanTerms(lunr);
    },
  };
}

export function tempDir(): { dir: string; remove: () => void } {
  const dir = mkdtempSync(join(tmpdir(), "quendal-resdb-test-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** What one provision of a source document holds, read straight from the XML. */
export interface SourceProvision {
  text: string;
  footnotes: string;
}

export interface SourceLaw {
  file: string;
  abbr: string;
  provisions: SourceProvision[];
}

function isHeader(norm: XmlElement): boolean {
  const meta = firstChild(norm, "metadaten");
  return !firstChild(meta, "enbez") && !firstChild(meta, "gliederungseinheit");
}

export function readSourceLaws(dir: string): SourceLaw[] {
  return readSources(dir).map((source) => {
    const norms = childElements(parseXml(source.name, source.text), "norm");
    const meta = firstChild(norms[0], "metadaten");
    const abbr = (textOf(firstChild(meta, "amtabk")) || textOf(firstChild(meta, "jurabk"))).trim();
    const provisions = (isHeader(norms[0]) ? norms.slice(1) : norms).map((norm) => {
      const textdaten = firstChild(norm, "textdaten");
      const text = firstChild(textdaten, "text");
      const inText = text ? childElements(text, "Footnotes") : [];
      const body = text ? text.children.filter((c) => !inText.includes(c as XmlElement)) : [];
      const footnotes = inText.map(textOf).join("") + textOf(firstChild(textdaten, "fussnoten"));
      return { text: body.map(textOf).join(""), footnotes };
    });
    return { file: source.name, abbr, provisions };
  });
}

/**
 * The text of reader markup: every tag removed (or, with `tagsAs`, replaced), references decoded,
 * sentence numbers left out.
 */
export function markupText(markup: string, tagsAs = ""): string {
  const doc = parseDocument(markup, { xmlMode: true, decodeEntities: true });
  const walk = (nodes: AnyNode[]): string =>
    nodes
      .map((n) => {
        if (n.type === "text") return (n as unknown as { data: string }).data;
        if (DomUtils.isTag(n)) return n.name === "idx" ? "" : tagsAs + walk(n.children) + tagsAs;
        return "";
      })
      .join("");
  return walk(doc.children);
}
