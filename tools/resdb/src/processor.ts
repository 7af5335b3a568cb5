// Parses law documents and builds their search indexes, in this thread or spread over worker
// threads. Two rounds, because a law's subdivision ids, which its index names, depend on how many
// subdivisions the laws before it have.
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import { build } from "esbuild";
import { BuildError } from "./errors.ts";
import { indexLaw, type Reply, type Request } from "./jobs.ts";
import { parseLaw, type ParsedLaw } from "./law.ts";
import type { Source } from "./sources.ts";

export interface LawProcessor {
  /** The parsed laws, in the order of `sources`. */
  parse(sources: Source[]): Promise<ParsedLaw[]>;
  /** The index of every parsed law, given the id of each law's first subdivision. */
  index(firstIds: number[]): Promise<string[]>;
  close(): Promise<void>;
}

export function inProcess(): LawProcessor {
  let laws: ParsedLaw[] = [];
  return {
    async parse(sources) {
      laws = sources.map((s) => parseLaw(s.name, s.text));
      return laws;
    },
    async index(firstIds) {
      return laws.map((law, i) => indexLaw(law, firstIds[i]));
    },
    async close() {},
  };
}

/**
 * The worker's code as one JavaScript module. A worker that loaded the TypeScript sources through
 * the loader of the main thread would start several times slower.
 */
async function workerModule(): Promise<URL> {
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
}

export async function workerPool(size: number): Promise<LawProcessor> {
  const module = await workerModule();
  const workers = Array.from({ length: size }, () => new Worker(module, { execArgv: [] }));
  const owner: Worker[] = [];

  // Sends each request to the worker `route` picks (or to the next idle one) and collects replies.
  function run<T>(requests: Request[], route: ((job: number) => Worker) | null, take: (r: Reply) => T): Promise<T[]> {
    return new Promise((resolve, reject) => {
      const results: T[] = new Array(requests.length);
      const queue = [...requests];
      let pending = requests.length;
      let failed = false;
      const onMessage = (worker: Worker) => (reply: Reply) => {
        if (failed) return;
        if ("error" in reply) {
          failed = true;
          cleanup();
          reject(new BuildError(reply.error.file, reply.error.detail, reply.error.line));
          return;
        }
        results[requests.findIndex((r) => r.job === reply.job)] = take(reply);
        if (--pending === 0) {
          cleanup();
          resolve(results);
        } else if (!route) feed(worker);
      };
      const onError = (err: Error) => {
        if (failed) return;
        failed = true;
        cleanup();
        reject(err);
      };
      const listeners = workers.map((w) => {
        const l = onMessage(w);
        w.on("message", l);
        w.on("error", onError);
        return l;
      });
      const cleanup = () =>
        workers.forEach((w, i) => {
          w.off("message", listeners[i]);
          w.off("error", onError);
        });
      const feed = (worker: Worker) => {
        const next = queue.shift();
        if (!next) return;
        if (next.kind === "parse") owner[next.job] = worker;
        worker.postMessage(next);
      };
      if (requests.length === 0) resolve([]);
      else if (route) for (const r of queue.splice(0)) route(r.job).postMessage(r);
      else workers.forEach(feed);
    });
  }

  return {
    parse(sources) {
      // Largest first, so that no big law starts last.
      const order = sources.map((_, i) => i).sort((a, b) => sources[b].bytes - sources[a].bytes);
      const requests: Request[] = order.map((i) => ({ kind: "parse", job: i, name: sources[i].name, text: sources[i].text }));
      return run(requests, null, (r) => (r as { law: ParsedLaw }).law).then((laws) => {
        const inOrder: ParsedLaw[] = new Array(sources.length);
        order.forEach((job, k) => (inOrder[job] = laws[k]));
        return inOrder;
      });
    },
    index(firstIds) {
      const requests: Request[] = firstIds.map((firstId, job) => ({ kind: "index", job, firstId }));
      return run(requests, (job) => owner[job], (r) => (r as { index: string }).index);
    },
    async close() {
      await Promise.all(workers.map((w) => w.terminate()));
    },
  };
}
