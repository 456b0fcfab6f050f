// Where filed cards go inside a group: a grid of slots below the cards
// already there, with sort orders after the group's last child.

/** The density's node size and gaps (canvas units). */
export interface FilingMetrics {
  nodeWidth: number;
  nodeHeight: number;
  gapX: number;
  gapY: number;
}

/** Space between a frame's edge and its cards. */
export const FRAME_MARGIN = 18;
/** The first row of a new group's cards: below the frame's header. */
export const FIRST_ROW_Y = 48;

/** Columns of a grid of n cards. */
export function gridColumns(count: number): number {
  return Math.min(8, Math.max(1, Math.ceil(Math.sqrt(1.6 * count))));
}

export function gridRows(count: number): number {
  return count === 0 ? 0 : Math.ceil(count / gridColumns(count));
}

/** Slot i of n cards in a grid whose first row starts at `rowStart`,
 * relative to the frame's corner. */
export function gridSlot(i: number, count: number, rowStart: number, m: FilingMetrics): { x: number; y: number } {
  const c = gridColumns(count);
  return { x: FRAME_MARGIN + (i % c) * (m.nodeWidth + m.gapX), y: rowStart + Math.floor(i / c) * (m.nodeHeight + m.gapY) };
}

export interface Slot {
  x: number;
  y: number;
  sortOrder: number;
}

/** The free slots of one existing group. Each batch takes a grid of its own
 * below the rows the previous batch used; sort orders run on one by one. */
export class GroupSlots {
  private rowStart: number;
  private lastSort: number;

  /** `lowestMemberY`: the largest y of the group's member nodes (relative to
   * the frame), or null without any; `largestSortOrder`: of its children. */
  constructor(
    lowestMemberY: number | null,
    largestSortOrder: number | null,
    private readonly metrics: FilingMetrics,
  ) {
    this.rowStart = Math.max(FIRST_ROW_Y, lowestMemberY === null ? 0 : lowestMemberY + metrics.nodeHeight + metrics.gapY);
    this.lastSort = largestSortOrder ?? 0;
  }

  take(count: number): Slot[] {
    const slots: Slot[] = [];
    for (let i = 0; i < count; i++) slots.push({ ...gridSlot(i, count, this.rowStart, this.metrics), sortOrder: ++this.lastSort });
    this.rowStart += gridRows(count) * (this.metrics.nodeHeight + this.metrics.gapY);
    return slots;
  }
}

/** The column of new groups to the right of the map: each group's corner,
 * the column growing down by the group's height and a gap. */
export class NewGroupColumn {
  private y: number;
  readonly x: number;

  constructor(
    bounds: { right: number; top: number } | null,
    private readonly metrics: FilingMetrics,
  ) {
    this.x = (bounds?.right ?? 0) + 2 * metrics.gapX;
    this.y = bounds?.top ?? 0;
  }

  /** The corner of the next group of `count` cards. */
  next(count: number): { x: number; y: number } {
    const corner = { x: this.x, y: this.y };
    this.y += 66 + gridRows(count) * (this.metrics.nodeHeight + this.metrics.gapY) + 2 * this.metrics.gapY;
    return corner;
  }
}
