// Parses law documents and builds their search indexes, in this thread or spread over worker
// threads. A law's index names its subdivision ids, so it can only be built once the id of the
// law's first subdivision is known. Ids are given out in blocks, largest document first: the
// largest law, which takes longest, is indexed as soon as it is parsed, and the same input always
// gets the same ids, however many threads there are.
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import { build } from "esbuild";
import { BuildError } from "./errors.ts";
import { indexLaw, type Reply, type Request } from "./jobs.ts";
import { parseLaw, type ParsedLaw } from "./law.ts";
import type { Source } from "./sources.ts";

/** Called once per law when its index is built, in no particular order. */
export type LawDone = (job: number, law: ParsedLaw, firstId: number, index: string) => void;

export interface LawProcessor {
  /** Parses and indexes every source; answers the laws in the order of the sources. */
  process(sources: Source[], done: LawDone): Promise<ParsedLaw[]>;
  close(): Promise<void>;
}

/** The sources' positions, largest first (by position among equals). */
function largestFirst(sources: Source[]): number[] {
  return sources.map((_, i) => i).sort((a, b) => sources[b].bytes - sources[a].bytes || a - b);
}

/** Hands out id blocks in `order` as the laws' subdivision counts become known. */
class IdBlocks {
  readonly firstIds: number[];
  private readonly counts: (number | undefined)[];
  private next = 0;
  private nextId = 1;

  constructor(private readonly order: number[]) {
    this.firstIds = new Array(order.length);
    this.counts = new Array(order.length);
  }

  /** Records a law's count; answers the laws whose first id is known now. */
  count(job: number, subdivisions: number): number[] {
    this.counts[job] = subdivisions;
    const ready: number[] = [];
    while (this.next < this.order.length && this.counts[this.order[this.next]] !== undefined) {
      const j = this.order[this.next++];
      this.firstIds[j] = this.nextId;
      this.nextId += this.counts[j]!;
      ready.push(j);
    }
    return ready;
  }
}

export function inProcess(): LawProcessor {
  return {
    async process(sources, done) {
      const laws = sources.map((s) => parseLaw(s.name, s.text));
      const ids = new IdBlocks(largestFirst(sources));
      laws.forEach((law, i) => ids.count(i, law.subdivisions.length));
      laws.forEach((law, i) => done(i, law, ids.firstIds[i], indexLaw(law, ids.firstIds[i])));
      return laws;
    },
    async close() {},
  };
}

/**
 * The worker's code as one JavaScript module. A worker that loaded the TypeScript sources through
 * the loader of the main thread would start several times slower.
 */
const workerModule = memo(async (): Promise<URL> => {
  const result = await build({
    entryPoints: [fileURLToPath(new URL("./worker.ts", import.meta.url))],
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    write: false,
    logLevel: "silent",
  });
  return new URL("data:text/javascript;base64," + Buffer.from(result.outputFiles[0].contents).toString("base64"));
});

function memo<T>(make: () => Promise<T>): () => Promise<T> {
  let value: Promise<T> | undefined;
  return () => (value ??= make());
}

export async function workerPool(size: number): Promise<LawProcessor> {
  const module = await workerModule();
  const workers = Array.from({ length: size }, () => new Worker(module, { execArgv: [] }));

  function run(sources: Source[], done: LawDone): Promise<ParsedLaw[]> {
    return new Promise((resolve, reject) => {
      const order = largestFirst(sources);
      const queue = [...order];
      const ids = new IdBlocks(order);
      const laws: ParsedLaw[] = new Array(sources.length);
      const owner: Worker[] = new Array(sources.length);
      const busy = new Map<Worker, number>(workers.map((w) => [w, 0]));
      let left = sources.length;
      let settled = false;

      const send = (worker: Worker, request: Request) => {
        busy.set(worker, busy.get(worker)! + 1);
        worker.postMessage(request);
      };
      const feed = (worker: Worker) => {
        const job = queue.shift();
        if (job === undefined) return;
        owner[job] = worker;
        send(worker, { kind: "parse", job, name: sources[job].name, text: sources[job].text });
      };
      const finish = (error?: Error) => {
        settled = true;
        workers.forEach((w, i) => {
          w.off("message", listeners[i]);
          w.off("error", finish);
        });
        if (error) reject(error);
        else resolve(laws);
      };
      const listeners = workers.map((worker) => (reply: Reply) => {
        if (settled) return;
        busy.set(worker, busy.get(worker)! - 1);
        if ("error" in reply) return finish(new BuildError(reply.error.file, reply.error.detail, reply.error.line));
        if ("law" in reply) {
          laws[reply.job] = reply.law;
          // Index requests first, so that a worker builds the index of its law before it parses the next.
          for (const job of ids.count(reply.job, reply.law.subdivisions.length))
            send(owner[job], { kind: "index", job, firstId: ids.firstIds[job] });
        } else {
          try {
            done(reply.job, laws[reply.job], ids.firstIds[reply.job], reply.index);
          } catch (err) {
            return finish(err as Error);
          }
          if (--left === 0) return finish();
        }
        if (busy.get(worker) === 0) feed(worker);
      });
      workers.forEach((w, i) => {
        w.on("message", listeners[i]);
        w.on("error", finish);
      });
      if (sources.length === 0) finish();
      else workers.forEach(feed);
    });
  }

  return {
    process: run,
    async close() {
      await Promise.all(workers.map((w) => w.terminate()));
    },
  };
}
