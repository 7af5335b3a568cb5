// The input folder: law documents as XML files, or inside the zip archives the portal offers.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { unzipSync } from "fflate";
import { BuildError } from "./errors.ts";

export interface Source {
  /** How messages name the document: the file, or "archive.zip:entry.xml". */
  name: string;
  text: string;
  bytes: number;
}

const utf8 = new TextDecoder("utf-8", { fatal: true });

function decode(name: string, bytes: Uint8Array): Source {
  let text: string;
  try {
    text = utf8.decode(bytes);
  } catch {
    throw new BuildError(name, "the document is not valid UTF-8");
  }
  return { name, text: text.replace(/^\uFEFF/, ""), bytes: bytes.length };
}

function fromZip(file: string): Source[] {
  let entries: Record<string, Uint8Array>;
  try {
    entries = unzipSync(readFileSync(file), { filter: (f) => f.name.toLowerCase().endsWith(".xml") });
  } catch (err) {
    throw new BuildError(file, `cannot read the zip archive: ${(err as Error).message}`);
  }
  return Object.keys(entries)
    .sort()
    .map((entry) => decode(`${file}:${entry}`, entries[entry]));
}

/** Every law document in `dir` (not its subfolders), ordered by file name. */
export function readSources(dir: string): Source[] {
  let names: string[];
  try {
    if (!statSync(dir).isDirectory()) throw new Error("not a folder");
    names = readdirSync(dir).sort();
  } catch (err) {
    throw new BuildError(dir, `cannot read the law folder: ${(err as Error).message}`);
  }
  const sources: Source[] = [];
  for (const name of names) {
    const path = join(dir, name);
    const lower = name.toLowerCase();
    if (lower.endsWith(".xml")) sources.push(decode(path, readFileSync(path)));
    else if (lower.endsWith(".zip")) sources.push(...fromZip(path));
  }
  if (sources.length === 0) throw new BuildError(dir, "the folder holds no law documents (*.xml, *.zip)");
  return sources;
}
