import type { Table, TableRow } from '@/utils/lawText'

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

// The parsed tables live as long as the page (the parser's cache), so they can be the keys.
const drawn = new WeakSet<Table>()

/** Whether the table has been drawn before; the first call for a table answers false. */
export function drawnBefore(table: Table): boolean {
  const seen = drawn.has(table)
  drawn.add(table)
  return seen
}
