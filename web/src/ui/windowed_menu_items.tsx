// The entries of a menu too long to mount whole (a notebook's thousands of
// tags, hundreds of saved views or conversations): a scrolling box of
// fixed-height rows in which only those near the view are mounted. The
// menu kit orders its mounted items on every focus move by searching the
// document for each one, so thousands of mounted items made opening a
// menu, and choosing in it, take seconds. Moving with the arrow keys (or
// Tab) scrolls the focused row into view, which mounts the next; the row
// holding the focus stays mounted while the box scrolls away from it (End,
// the wheel), or the focus would fall out of the menu to the page.
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useRef, type ReactNode } from "react";
import { cn } from "./cn";
import { useKeptFocusRow, withKeptRow } from "./kept_focus_row";

// A menu item: one line of small text and its padding.
export const MENU_ROW_HEIGHT = 32;
// The box's greatest height (max-h-72), px.
const BOX_HEIGHT = 288;

export interface WindowedMenuItemsProps {
  count: number;
  /** The item at `index`, drawn only while it is mounted. */
  item: (index: number) => ReactNode;
  /** Every row's height in pixels. */
  rowHeight?: number;
  className?: string;
}

/** The rows near the view, and the first and last rows always: the key
 * that leaves an entry above or below the list (ArrowUp from the entry
 * after it, ArrowDown from the one before, Home, End) moves to the next
 * mounted item, which must be the list's own end, not the edge of the
 * window. */
export function withEnds(range: Range): number[] {
  const rows = defaultRangeExtractor(range);
  if (range.count === 0) return rows;
  // In order: nothing lies before 0 or after the last row.
  return [...new Set([0, ...rows, range.count - 1])];
}

/** The rows of `withEnds`, and the row holding the focus (`kept`, when it
 * is still a row of the list) in its place among them. */
export function withEndsAndFocus(range: Range, kept: number | null): number[] {
  return withKeptRow(withEnds(range), kept, range.count);
}

export function WindowedMenuItems({ count, item, rowHeight = MENU_ROW_HEIGHT, className }: WindowedMenuItemsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const { onFocus, onBlur, rangeExtractor } = useKeptFocusRow(withEnds);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: 8,
    rangeExtractor,
    // The box is measured only after it is drawn; until then it counts as
    // full, so the menu opens with its first and last rows in place and a
    // key pressed at once finds them.
    initialRect: { width: 0, height: BOX_HEIGHT },
  });
  return (
    <div ref={scroller} className={cn("max-h-72 overflow-y-auto", className)} onFocus={onFocus} onBlur={onBlur}>
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            data-index={row.index}
            className="absolute top-0 left-0 w-full"
            style={{ height: row.size, transform: `translateY(${row.start}px)` }}
          >
            {item(row.index)}
          </div>
        ))}
      </div>
    </div>
  );
}
