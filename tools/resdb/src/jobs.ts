// The messages between the builder and its worker threads, and the work both sides share.
import type { ParsedLaw } from "./law.ts";
import { buildSearchIndex } from "./searchIndex.ts";

export type Request =
  | { kind: "parse"; job: number; name: string; text: string }
  | { kind: "index"; job: number; firstId: number };

export type Reply =
  | { job: number; law: ParsedLaw }
  | { job: number; index: string }
  | { job: number; error: { file: string; line?: number; detail: string } };

/** A law's search index, its subdivisions numbered from `firstId` on. */
export function indexLaw(law: ParsedLaw, firstId: number): string {
  return buildSearchIndex(
    law.subdivisions.map((s, i) => ({ id: firstId + i, description: s.description, title: s.title, plain: s.plain })),
  );
}
