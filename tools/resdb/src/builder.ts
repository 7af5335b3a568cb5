// Builds the resource database from a folder of law documents and a collections file. The file
// is written under a temporary name and renamed when complete: a failed build leaves nothing.
import { availableParallelism } from "node:os";
import { mkdirSync, renameSync, rmSync, statSync } from "node:fs";
import { dirname } from "node:path";
import { BuildError } from "./errors.ts";
import { readCollections } from "./collections.ts";
import { ResourceDatabaseWriter } from "./database.ts";
import type { ParsedLaw } from "./law.ts";
import { inProcess, workerPool, type LawProcessor } from "./processor.ts";
import { readSources } from "./sources.ts";

export interface BuildOptions {
  lawsDir: string;
  /** Without one the database has no collections. */
  collectionsFile?: string;
  out: string;
  /** Worker threads; 0 or 1 works in this thread. Default: up to four, for larger inputs. */
  workers?: number;
}

export interface BuildStats {
  inputBytes: number;
  laws: number;
  subdivisions: number;
  seconds: number;
  databaseBytes: number;
  largestIndex: { abbr: string; bytes: number; plainTextBytes: number };
}

// Below this much XML, starting worker threads costs more than it saves.
const PARALLEL_FROM_BYTES = 1 << 20;
// Each worker compiles the code anew and warms up slowly; past four, more of them only add that
// cost (measured on 8 cores: the same time with 2 to 4 workers, more with 8).
const MAX_AUTO_WORKERS = 4;

function chooseProcessor(workers: number | undefined, inputBytes: number, documents: number): Promise<LawProcessor> {
  const auto = inputBytes >= PARALLEL_FROM_BYTES ? Math.min(availableParallelism(), MAX_AUTO_WORKERS) : 1;
  const n = Math.min(workers ?? auto, documents);
  return n > 1 ? workerPool(n) : Promise.resolve(inProcess());
}

export async function buildDatabase(options: BuildOptions): Promise<BuildStats> {
  const started = performance.now();
  const sources = readSources(options.lawsDir);
  const inputBytes = sources.reduce((n, s) => n + s.bytes, 0);
  const processor = await chooseProcessor(options.workers, inputBytes, sources.length);
  const temp = `${options.out}.${process.pid}.tmp`;
  let writer: ResourceDatabaseWriter | undefined;
  try {
    mkdirSync(dirname(options.out), { recursive: true });
    rmSync(temp, { force: true });
    const db = (writer = new ResourceDatabaseWriter(temp));
    let largest = { abbr: "", bytes: -1, plainTextBytes: 0 };
    const write = (i: number, law: ParsedLaw, first: number, index: string) => {
      const lawId = i + 1;
      db.addLaw(
        { id: lawId, title: law.title, abbr: law.abbr, published: law.published, footnote: law.footnote },
        law.locations,
        law.subdivisions.map((s, k) => ({
          id: first + k,
          description: s.description,
          title: s.title,
          content: s.content,
          footnotes: s.footnotes,
          law: lawId,
          parent: s.parent < 0 ? -1 : first + s.parent,
        })),
        index,
      );
      const bytes = Buffer.byteLength(index);
      if (bytes > largest.bytes) {
        const plainTextBytes = law.subdivisions.reduce((n, s) => n + Buffer.byteLength(s.plain), 0);
        largest = { abbr: law.abbr, bytes, plainTextBytes };
      }
    };
    // Laws are written in the order of the sources (the same file whatever the number of
    // threads), each as soon as it and the laws before it are indexed.
    const waiting = new Map<number, Parameters<typeof write>>();
    const byAbbr = new Map<string, number>();
    let nextToWrite = 0;
    const laws = await processor.process(sources, (i, law, first, index) => {
      const other = byAbbr.get(law.abbr);
      if (other !== undefined) {
        const [earlier, later] = [other, i].sort((a, b) => a - b);
        throw new BuildError(sources[later].name, `the abbreviation "${law.abbr}" is already used by ${sources[earlier].name}`);
      }
      byAbbr.set(law.abbr, i);
      waiting.set(i, [i, law, first, index]);
      for (let next; (next = waiting.get(nextToWrite)); nextToWrite++) {
        waiting.delete(nextToWrite);
        write(...next);
      }
    });
    const collections = options.collectionsFile
      ? readCollections(options.collectionsFile, new Set(byAbbr.keys()))
      : [];
    collections.forEach((c, i) =>
      db.addCollection(
        i + 1,
        c.name,
        c.laws.map((abbr) => byAbbr.get(abbr)! + 1),
      ),
    );
    db.finish();
    writer = undefined;
    renameSync(temp, options.out);
    return {
      inputBytes,
      laws: laws.length,
      subdivisions: laws.reduce((n, law) => n + law.subdivisions.length, 0),
      seconds: (performance.now() - started) / 1000,
      databaseBytes: statSync(options.out).size,
      largestIndex: largest,
    };
  } finally {
    writer?.abandon();
    rmSync(temp, { force: true });
    await processor.close();
  }
}
