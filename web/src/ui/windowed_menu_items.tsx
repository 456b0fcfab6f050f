// The entries of a menu too long to mount whole (a notebook's thousands of
// tags): a scrolling box of fixed-height rows in which only those near the
// view are mounted. The menu kit orders its mounted items on every focus
// move by searching the document for each one, so thousands of mounted
// items made opening a menu, and choosing in it, take seconds. Moving with
// the arrow keys scrolls the focused row into view, which mounts the next.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useRef, type ReactNode } from "react";
import { cn } from "./cn";

// A menu item: one line of small text and its padding.
export const MENU_ROW_HEIGHT = 32;

export interface WindowedMenuItemsProps {
  count: number;
  /** The item at `index`, drawn only while it is mounted. */
  item: (index: number) => ReactNode;
  className?: string;
}

export function WindowedMenuItems({ count, item, className }: WindowedMenuItemsProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: () => MENU_ROW_HEIGHT,
    overscan: 8,
  });
  return (
    <div ref={scroller} className={cn("max-h-72 overflow-y-auto", className)}>
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div key={row.key} className="absolute top-0 left-0 w-full" style={{ height: row.size, transform: `translateY(${row.start}px)` }}>
            {item(row.index)}
          </div>
        ))}
      </div>
    </div>
  );
}
