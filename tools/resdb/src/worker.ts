// A worker thread of the law processor: parses documents, then builds their indexes on request.
import { parentPort } from "node:worker_threads";
import { parseLaw, type ParsedLaw } from "./law.ts";
import { indexLaw, type Reply, type Request } from "./jobs.ts";

const parsed = new Map<number, ParsedLaw>();
const port = parentPort!;

port.on("message", (msg: Request) => {
  try {
    if (msg.kind === "parse") {
      const law = parseLaw(msg.name, msg.text);
      parsed.set(msg.job, law);
      port.postMessage({ job: msg.job, law } satisfies Reply);
    } else {
      const law = parsed.get(msg.job)!;
      parsed.delete(msg.job);
      port.postMessage({ job: msg.job, index: indexLaw(law, msg.firstId) } satisfies Reply);
    }
  } catch (err) {
    const e = err as { file?: string; line?: number; detail?: string; message: string };
    port.postMessage({
      job: msg.job,
      error: { file: e.file ?? "", line: e.line, detail: e.detail ?? e.message },
    } satisfies Reply);
  }
});
