// Builds the resource database from a folder of law documents and a collections file. The file
// is written under a temporary name and renamed when complete: a failed build leaves nothing.
import { availableParallelism } from "node:os";
import { renameSync, rmSync, statSync } from "node:fs";
import { BuildError } from "./errors.ts";
import { readCollections } from "./collections.ts";
import { ResourceDatabaseWriter } from "./database.ts";
import { inProcess, workerPool, type LawProcessor } from "./processor.ts";
import { readSources } from "./sources.ts";

export interface BuildOptions {
  lawsDir: string;
  /** Without one the database has no collections. */
  collectionsFile?: string;
  out: string;
  /** Worker threads; 0 or 1 works in this thread. Default: one per core, for larger inputs. */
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

function chooseProcessor(workers: number | undefined, inputBytes: number, documents: number): Promise<LawProcessor> {
  const auto = inputBytes >= PARALLEL_FROM_BYTES ? availableParallelism() : 1;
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
    const { laws, firstIds, indexes } = await processor.process(sources);
    const byAbbr = new Map<string, number>();
    laws.forEach((law, i) => {
      const other = byAbbr.get(law.abbr);
      if (other !== undefined)
        throw new BuildError(law.file, `the abbreviation "${law.abbr}" is already used by ${laws[other].file}`);
      byAbbr.set(law.abbr, i);
    });
    const collections = options.collectionsFile
      ? readCollections(options.collectionsFile, new Set(byAbbr.keys()))
      : [];


    rmSync(temp, { force: true });
    writer = new ResourceDatabaseWriter(temp);
    let largest = { abbr: "", bytes: -1, plainTextBytes: 0 };
    laws.forEach((law, i) => {
      const lawId = i + 1;
      const first = firstIds[i];
      writer!.addLaw(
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
        indexes[i],
      );
      const bytes = Buffer.byteLength(indexes[i]);
      if (bytes > largest.bytes) {
        const plainTextBytes = law.subdivisions.reduce((n, s) => n + Buffer.byteLength(s.plain), 0);
        largest = { abbr: law.abbr, bytes, plainTextBytes };
      }
    });
    collections.forEach((c, i) =>
      writer!.addCollection(
        i + 1,
        c.name,
        c.laws.map((abbr) => byAbbr.get(abbr)! + 1),
      ),
    );
    writer.finish();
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
