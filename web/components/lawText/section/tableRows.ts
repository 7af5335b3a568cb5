import type { TableRow } from '@/utils/lawText'

// About one screen of cells: enough to fill the first paint, few enough to draw at once.
export const FIRST_PAINT_CELLS = 60

/** How many body rows to draw before the first paint: all of a small table, else about a screenful. */
export function firstRows(body: TableRow[], cells = FIRST_PAINT_CELLS): number {
  let count = 0
  for (let i = 0; i < body.length; i++) {
    count += Math.max(1, body[i].length)
    if (count >= cells && i + 1 < body.length) return i + 1
  }
  return body.length
}
