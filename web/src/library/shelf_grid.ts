// The arithmetic of a shelf laid out as rows of equal columns: how many
// columns fit a width (the rule CSS `repeat(auto-fill, minmax(min, …))`
// follows), how wide each one is, which rows to keep mounted, and where each
// mounted item sits. Pure, so the virtualised grid only measures and renders.

/** Columns of at least `minColumn` pixels, `gap` apart, that fit `width`;
 * never fewer than one (a narrow window still shows its cards). */
export function columnCount(width: number, minColumn: number, gap: number): number {
  if (!(width > 0) || !(minColumn > 0)) return 1;
  return Math.max(1, Math.floor((width + gap) / (minColumn + gap)));
}

/** The width of each of `columns` columns sharing `width`, capped at
 * `maxColumn` (a fixed-width track leaves the rest of the row empty). */
export function columnWidth(width: number, columns: number, gap: number, maxColumn = Infinity): number {
  const shared = (Math.max(0, width) - gap * (columns - 1)) / columns;
  return Math.max(0, Math.min(maxColumn, shared));
}

/** How many rows `items` items fill, `columns` to a row. */
export function rowCount(items: number, columns: number): number {
  return Math.ceil(items / Math.max(1, columns));
}

/** The rows to mount: the visible ones (with their overscan, as given) and
 * the row holding keyboard focus, so that scrolling it away does not drop
 * the focus to the page. Ascending, without repeats; a kept row that no
 * longer exists is left out. */
export function rowsToMount(visible: readonly number[], keptRow: number | null, rows: number): number[] {
  if (keptRow === null || keptRow >= rows || visible.includes(keptRow)) return [...visible];
  return [...visible, keptRow].sort((a, b) => a - b);
}

/** A mounted row as the virtualiser places it, px. */
export interface PlacedRow {
  index: number;
  start: number;
  size: number;
}

/** Where one mounted item sits in the shelf's one grid of cards. */
export interface ShelfCell {
  /** The item's index in the list. */
  item: number;
  row: number;
  column: number;
  /** The item's grid row, 1-based, counted in `tracks`. */
  track: number;
}

/** The mounted part of the shelf as one grid: it starts at `top`; each
 * mounted row is an `auto` track (its cards' own height), and the rows not
 * mounted between two mounted ones are one fixed track of the height they
 * would take, so the rows after them land where the virtualiser put them.
 * All cards share the grid's one parent, so a card keeps its element
 * wherever a filter or the scroll moves it. */
export interface ShelfLayer {
  top: number;
  tracks: (number | "auto")[];
  cells: ShelfCell[];
}

/** `rows` must be ascending, as the virtualiser lists them. */
export function shelfLayer(rows: readonly PlacedRow[], items: number, columns: number, gap: number): ShelfLayer {
  const perRow = Math.max(1, columns);
  const tracks: (number | "auto")[] = [];
  const cells: ShelfCell[] = [];
  let previous: PlacedRow | null = null;
  for (const row of rows) {
    const first = row.index * perRow;
    if (first >= items) break;
    if (previous !== null && row.index > previous.index + 1) {
      tracks.push(Math.max(0, row.start - (previous.start + previous.size) - 2 * gap));
    }
    tracks.push("auto");
    for (let item = first; item < Math.min(items, first + perRow); item++) {
      cells.push({ item, row: row.index, column: item - first, track: tracks.length });
    }
    previous = row;
  }
  return { top: rows[0]?.start ?? 0, tracks, cells };
}
