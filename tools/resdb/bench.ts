// Benchmark: builds the resource database from a folder of law documents (by default the
// official test laws beside the repository) and prints the figures.
//   tsx tools/resdb/bench.ts [--laws DIR] [--runs N] [--workers N]
import { mkdtempSync, rmSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { buildDatabase, type BuildStats } from "./src/builder.ts";

const { values } = parseArgs({
  options: { laws: { type: "string" }, runs: { type: "string" }, workers: { type: "string" } },
});
const laws = values.laws ?? resolve(import.meta.dirname, "../../../shared/laws/gii");
const runs = Number(values.runs ?? 5);
const workers = values.workers === undefined ? undefined : Number(values.workers);
const dir = mkdtempSync(join(tmpdir(), "quendal-resdb-bench-"));
const mb = (bytes: number) => bytes / 1e6;

try {
  const all: BuildStats[] = [];
  for (let i = 0; i < runs; i++) {
    const out = join(dir, `run${i}.sqlite`);
    all.push(await buildDatabase({ lawsDir: laws, out, workers }));
    rmSync(out);
  }
  const seconds = all.map((s) => s.seconds).sort((a, b) => a - b);
  const median = seconds[Math.floor(seconds.length / 2)];
  const s = all[0];
  const rows: [string, string][] = [
    ["input", `${laws} (${mb(s.inputBytes).toFixed(2)} MB of XML)`],
    ["laws", String(s.laws)],
    ["subdivisions", String(s.subdivisions)],
    ["threads", workers === undefined ? `auto (${availableParallelism()} cores here)` : String(workers)],
    ["seconds", `${median.toFixed(3)} (median of ${runs}; fastest ${seconds[0].toFixed(3)})`],
    ["MB/s", `${(mb(s.inputBytes) / median).toFixed(2)} (aim: at least 5)`],
    ["database", `${mb(s.databaseBytes).toFixed(2)} MB`],
    [
      "largest index",
      `${s.largestIndex.abbr}: ${mb(s.largestIndex.bytes).toFixed(3)} MB, ` +
        `${(s.largestIndex.bytes / s.largestIndex.plainTextBytes).toFixed(2)} × its plain text of ` +
        `${mb(s.largestIndex.plainTextBytes).toFixed(3)} MB (aim: at most 1)`,
    ],
  ];
  for (const [k, v] of rows) console.log(`${k.padEnd(14)} ${v}`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
