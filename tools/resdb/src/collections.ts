// The collections file: named collections and the laws in each, by abbreviation.
import { readFileSync } from "node:fs";
import { BuildError } from "./errors.ts";

export interface Collection {
  name: string;
  laws: string[];
}

/**
 * Reads a JSON file of the form {"collections": [{"name": "…", "laws": ["GG", …]}, …]}.
 * Every abbreviation must name a law of the build.
 */
export function readCollections(file: string, knownAbbrs: Set<string>): Collection[] {
  let data: unknown;
  try {
    data = JSON.parse(readFileSync(file, "utf8"));
  } catch (err) {
    throw new BuildError(file, `cannot read the collections: ${(err as Error).message}`);
  }
  const list = (data as { collections?: unknown })?.collections;
  if (!Array.isArray(list)) throw new BuildError(file, 'expected an object with a list "collections"');
  const names = new Set<string>();
  return list.map((entry, i) => {
    const { name, laws } = (entry ?? {}) as { name?: unknown; laws?: unknown };
    if (typeof name !== "string" || name.trim() === "")
      throw new BuildError(file, `collection ${i + 1} has no "name"`);
    if (names.has(name)) throw new BuildError(file, `collection "${name}" is named twice`);
    names.add(name);
    if (!Array.isArray(laws) || laws.some((l) => typeof l !== "string"))
      throw new BuildError(file, `collection "${name}" needs a list "laws" of abbreviations`);
    for (const abbr of laws as string[])
      if (!knownAbbrs.has(abbr))
        throw new BuildError(file, `collection "${name}" names the unknown law abbreviation "${abbr}"`);
    return { name, laws: [...new Set(laws as string[])] };
  });
}
