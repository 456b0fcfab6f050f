// The arithmetic of a shelf laid out as rows of equal columns: how many
// columns fit a width (the rule CSS `repeat(auto-fill, minmax(min, …))`
// follows), how wide each one is, which items make up a row, and which rows
// to keep mounted. Pure, so the virtualised grid only measures and renders.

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

/** The items of row `row`. */
export function rowItems<T>(items: readonly T[], row: number, columns: number): readonly T[] {
  return items.slice(row * columns, (row + 1) * columns);
}

/** The rows to mount: the visible ones (with their overscan, as given) and
 * the row holding keyboard focus, so that scrolling it away does not drop
 * the focus to the page. Ascending, without repeats; a kept row that no
 * longer exists is left out. */
export function rowsToMount(visible: readonly number[], keptRow: number | null, rows: number): number[] {
  if (keptRow === null || keptRow >= rows || visible.includes(keptRow)) return [...visible];
  return [...visible, keptRow].sort((a, b) => a - b);
}
