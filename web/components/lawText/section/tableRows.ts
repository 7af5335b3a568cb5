import type { InjectionKey, Ref } from 'vue'
import type { Table, TableRow } from '@/utils/lawText'

/**
 * Whether the subdivision a table stands in is still being read (only its start is shown). Its
 * tables then add no rows: they are replaced by whole ones once it is read.
 */
export const subdivisionReadingKey: InjectionKey<Readonly<Ref<boolean>>> = Symbol('subdivisionReading')

// About one screen of cells: enough to fill the first paint, few enough to draw at once.
export const FIRST_PAINT_CELLS = 60
// The cells drawn in one frame after the first paint, over all tables still drawing: here about
// 40 ms of rendering and layout, well below a tenth of a second.
export const FRAME_CELLS = 200

/** The cells of some rows; an empty row takes the room of one. */
export const cellCount = (rows: TableRow[]): number => rows.reduce((sum, row) => sum + Math.max(1, row.length), 0)

/** The body cut into groups of rows: about a screenful first, then about a frame's cells each. */
export function rowGroups(body: TableRow[], first = FIRST_PAINT_CELLS, each = FRAME_CELLS): TableRow[][] {
  const groups: TableRow[][] = []
  let group: TableRow[] = []
  let cells = 0
  for (const row of body) {
    group.push(row)
    cells += cellCount([row])
    if (cells >= (groups.length === 0 ? first : each)) {
      groups.push(group)
      group = []
      cells = 0
    }
  }
  if (group.length > 0) groups.push(group)
  return groups
}

// The parsed tables live as long as the page (the parser's cache), so they can be the keys.
const drawn = new WeakSet<Table>()

/** Whether the table has been drawn before; the first call for a table answers false. */
export function drawnBefore(table: Table): boolean {
  const seen = drawn.has(table)
  drawn.add(table)
  return seen
}

/** A table that still has groups to draw: the cells of its next group (0 when done), and drawing it. */
export interface RowDrawer {
  nextCells: () => number
  drawNext: () => void
}

// One queue for all tables, in the order they were drawn first, so that a page with several large
// tables still draws only about a frame's cells per frame.
const queue: RowDrawer[] = []
let scheduled = false

function drawSome(): void {
  scheduled = false
  // At least one group per run; another only while the frame's cells allow it.
  let budget = FRAME_CELLS
  let drew = false
  while (queue.length > 0) {
    const cells = queue[0].nextCells()
    if (cells === 0) {
      queue.shift()
      continue
    }
    if (drew && cells > budget) break
    queue[0].drawNext()
    budget -= cells
    drew = true
  }
  if (queue.length > 0) schedule()
}

// Each run waits until a frame has been drawn: the first paint comes first, and every frame after
// it draws at most one run.
function schedule(): void {
  if (scheduled) return
  scheduled = true
  requestAnimationFrame(() => setTimeout(drawSome, 0))
}

/** Queues a table's remaining groups, drawn after the first paint; answers the way to leave the queue. */
export function drawLater(drawer: RowDrawer): () => void {
  if (!queue.includes(drawer)) queue.push(drawer)
  schedule()
  return () => {
    const at = queue.indexOf(drawer)
    if (at !== -1) queue.splice(at, 1)
  }
}
