// A shelf of cards in equal columns that mounts only the rows near the
// screen. It scrolls with the screen's own scroll container (the nearest
// scrolling ancestor), so what sits above it — the resume strip, the filter
// bar — scrolls away with it and there is no second scroll bar. Columns
// follow the shelf's width by the rule of CSS auto-fill; rows are measured
// as rendered, since a card's height follows its width.
//
// What it does not own: the cards themselves, and filtering or sorting.
import { Fragment, useCallback, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { columnCount, columnWidth, rowCount, rowItems, rowsToMount } from "./shelf_grid";

/** Rows mounted beyond each edge of the screen: enough that Tab and
 * Shift+Tab always find the next card in the document. */
const OVERSCAN_ROWS = 2;

export interface VirtualShelfProps<T> {
  items: readonly T[];
  /** The width, in rem, by which columns are counted. */
  columnRem: number;
  /** The CSS track of each column, e.g. "minmax(0, 1fr)". */
  columnTrack: string;
  /** The widest a column grows, in rem, when its track is capped. */
  maxColumnRem?: number;
  gapXRem: number;
  gapYRem: number;
  /** A first guess at a row's height in pixels for a column this wide;
   * rows are measured once they render. */
  estimateRowHeight: (columnWidth: number) => number;
  itemKey: (item: T) => string;
  renderItem: (item: T) => ReactNode;
}

interface Layout {
  scroller: HTMLElement;
  /** The shelf's inner width, px. */
  width: number;
  /** How far below the top of the scroller's content the shelf starts, px. */
  offset: number;
  /** One rem, px. */
  rem: number;
}

function scrollParentOf(element: HTMLElement): HTMLElement {
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : document.documentElement;
}

function measureLayout(shelf: HTMLElement, scroller: HTMLElement): Layout {
  const offset = shelf.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
  const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  return { scroller, width: shelf.clientWidth, offset: Math.round(offset), rem };
}

const sameLayout = (a: Layout | null, b: Layout) =>
  a !== null && a.scroller === b.scroller && a.width === b.width && a.offset === b.offset && a.rem === b.rem;

/** The shelf's width and place in its scroller, kept up to date as the
 * window, the shelf or what stands above it changes size. Known before the
 * first paint. */
function useShelfLayout() {
  const shelfRef = useRef<HTMLDivElement>(null);
  const [layout, setLayout] = useState<Layout | null>(null);
  useLayoutEffect(() => {
    const shelf = shelfRef.current;
    if (shelf === null) return;
    const scroller = scrollParentOf(shelf);
    const update = () => {
      const next = measureLayout(shelf, scroller);
      setLayout((current) => (sameLayout(current, next) ? current : next));
    };
    update();
    const observer = new ResizeObserver(update);
    observer.observe(shelf);
    observer.observe(scroller);
    // Everything above the shelf sits in its parent: a resume strip that
    // wraps, a filter bar that appears.
    if (shelf.parentElement !== null) observer.observe(shelf.parentElement);
    return () => observer.disconnect();
  }, []);
  return { shelfRef, layout };
}

/** The row holding keyboard focus, kept mounted while it has it. */
function useFocusedRow() {
  const focusedRow = useRef<number | null>(null);
  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const row = event.target instanceof Element ? event.target.closest<HTMLElement>("[data-index]") : null;
    focusedRow.current = row !== null ? Number(row.dataset.index) : null;
  }, []);
  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    if (!(event.relatedTarget instanceof Node) || !event.currentTarget.contains(event.relatedTarget)) focusedRow.current = null;
  }, []);
  const rangeExtractor = useCallback((range: Range) => rowsToMount(defaultRangeExtractor(range), focusedRow.current, range.count), []);
  return { onFocus, onBlur, rangeExtractor };
}

export function VirtualShelf<T>(props: VirtualShelfProps<T>) {
  const { items, columnRem, columnTrack, maxColumnRem, gapXRem, gapYRem, estimateRowHeight, itemKey, renderItem } = props;
  const { shelfRef, layout } = useShelfLayout();
  const { onFocus, onBlur, rangeExtractor } = useFocusedRow();

  const rem = layout?.rem ?? 16;
  const gapX = gapXRem * rem;
  const columns = layout ? columnCount(layout.width, columnRem * rem, gapX) : 1;
  const rows = layout ? rowCount(items.length, columns) : 0;
  const estimate = estimateRowHeight(columnWidth(layout?.width ?? 0, columns, gapX, (maxColumnRem ?? Infinity) * rem));

  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => layout?.scroller ?? null,
    estimateSize: () => estimate,
    // Measured heights belong to one column count: a row of another holds
    // other cards.
    getItemKey: (row) => columns + ":" + row,
    overscan: OVERSCAN_ROWS,
    scrollMargin: layout?.offset ?? 0,
    gap: gapYRem * rem,
    rangeExtractor,
  });

  const template = `repeat(${columns}, ${columnTrack})`;
  return (
    <div ref={shelfRef} className="relative w-full" style={{ height: virtualizer.getTotalSize() }} onFocus={onFocus} onBlur={onBlur}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          data-index={row.index}
          ref={virtualizer.measureElement}
          className="absolute top-0 left-0 grid w-full"
          style={{
            gridTemplateColumns: template,
            columnGap: gapX,
            transform: `translateY(${row.start - virtualizer.options.scrollMargin}px)`,
          }}
        >
          {rowItems(items, row.index, columns).map((item) => (
            <Fragment key={itemKey(item)}>{renderItem(item)}</Fragment>
          ))}
        </div>
      ))}
    </div>
  );
}
