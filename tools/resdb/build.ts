// Command line: builds the resource database.
//   tsx tools/resdb/build.ts --laws DIR [--collections FILE] --out FILE [--workers N]
import { parseArgs } from "node:util";
import { buildDatabase } from "./src/builder.ts";
import { BuildError } from "./src/errors.ts";

const usage = "usage: build.ts --laws DIR [--collections FILE] --out FILE [--workers N]";

function args() {
  try {
    return parseArgs({
      options: {
        laws: { type: "string" },
        collections: { type: "string" },
        out: { type: "string" },
        workers: { type: "string" },
      },
    }).values;
  } catch (err) {
    console.error((err as Error).message);
    return {};
  }
}

async function main(): Promise<number> {
  const values = args();
  if (!values.laws || !values.out || (values.workers !== undefined && !/^\d+$/.test(values.workers))) {
    console.error(usage);
    return 2;
  }
  try {
    const stats = await buildDatabase({
      lawsDir: values.laws,
      collectionsFile: values.collections,
      out: values.out,
      workers: values.workers === undefined ? undefined : Number(values.workers),
    });
    console.log(
      `Built ${values.out}: ${stats.laws} laws, ${stats.subdivisions} subdivisions in ${stats.seconds.toFixed(2)} s`,
    );
    return 0;
  } catch (err) {
    if (!(err instanceof BuildError)) throw err;
    console.error(`resource database not built: ${err.message}`);
    return 1;
  }
}

process.exitCode = await main();
