// A shelf of cards in equal columns that mounts only the rows near the
// screen. It scrolls with the screen's own scroll container (the nearest
// scrolling ancestor), so what sits above it — the resume strip, the filter
// bar — scrolls away with it and there is no second scroll bar. Columns
// follow the shelf's width by the rule of CSS auto-fill; rows are measured
// as rendered, since a card's height follows its width. The mounted cards
// are children of one grid, keyed by item, so a card that a filter, a sort
// or the scroll moves to another row keeps its element (and its focus, its
// loaded cover) instead of being built again.
//
// What it does not own: the cards themselves, and filtering or sorting.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode, type RefObject } from "react";
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { whenIdle } from "../lib/idle_work";
import { columnCount, columnWidth, rowCount, rowsToMount, shelfLayer } from "./shelf_grid";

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
  /** Changes when the user filters or sorts the list again (not when an
   * item of it changes): see `useOverscan`. */
  arrangement?: string;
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

/** The card holding keyboard focus, kept mounted while it has it, by its
 * key: a filter may move it to another row. */
function useFocusedCard() {
  const focusedKey = useRef<string | null>(null);
  const keptRow = useRef<number | null>(null);
  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const cell = event.target instanceof Element ? event.target.closest<HTMLElement>("[data-key]") : null;
    focusedKey.current = cell?.dataset.key ?? null;
    keptRow.current = cell !== null ? Number(cell.dataset.index) : null;
  }, []);
  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    if (!(event.relatedTarget instanceof Node) || !event.currentTarget.contains(event.relatedTarget)) {
      focusedKey.current = null;
      keptRow.current = null;
    }
  }, []);
  const rangeExtractor = useCallback((range: Range) => rowsToMount(defaultRangeExtractor(range), keptRow.current, range.count), []);
  return { focusedKey, keptRow, onFocus, onBlur, rangeExtractor };
}

/** The rows to mount beyond each edge of the screen. When the shelf first
 * shows, and right after the user filters or sorts again, none: the frame
 * that shows the shelf, or answers the keystroke, builds only the cards on
 * screen, and the rows out of sight follow once it is drawn (they are the
 * better part of a screenful of new cards). Keyboard focus is on the tab,
 * in the filter or in the sort menu then, not on a card. A list that
 * changes otherwise (an import, a cover saved) keeps its rows mounted. */
function useOverscan(arrangement: string | undefined): number {
  const [drawn, setDrawn] = useState(arrangement);
  const [settled, setSettled] = useState(false);
  if (drawn !== arrangement) {
    setDrawn(arrangement);
    setSettled(false);
  }
  useEffect(() => {
    if (settled) return;
    return whenIdle(() => setSettled(true));
  }, [settled]);
  return settled ? OVERSCAN_ROWS : 0;
}

/** Hands the virtualiser each mounted row's first card to measure after
 * every render (the grid stretches every card of a row to the tallest, so
 * any card's height is its row's; each carries its row as `data-index`).
 * The virtualiser keeps watching those cards for later changes of size. */
function useRowHeights(layerRef: RefObject<HTMLDivElement | null>, measure: (cell: Element) => void) {
  useLayoutEffect(() => {
    const layer = layerRef.current;
    if (layer === null) return;
    for (const cell of layer.children) {
      if (cell instanceof HTMLElement && cell.dataset.column === "0") measure(cell);
    }
  });
}

export function VirtualShelf<T>(props: VirtualShelfProps<T>) {
  const { items, columnRem, columnTrack, maxColumnRem, gapXRem, gapYRem, estimateRowHeight, itemKey, renderItem, arrangement } = props;
  const { shelfRef, layout } = useShelfLayout();
  const { focusedKey, keptRow, onFocus, onBlur, rangeExtractor } = useFocusedCard();

  const rem = layout?.rem ?? 16;
  const gapX = gapXRem * rem;
  const gapY = gapYRem * rem;
  const columns = layout ? columnCount(layout.width, columnRem * rem, gapX) : 1;
  const rows = layout ? rowCount(items.length, columns) : 0;
  const estimate = estimateRowHeight(columnWidth(layout?.width ?? 0, columns, gapX, (maxColumnRem ?? Infinity) * rem));

  // The focused card's row in this list, which a filter or a new column
  // count may have changed since it took the focus.
  if (focusedKey.current !== null) {
    const at = items.findIndex((item) => itemKey(item) === focusedKey.current);
    keptRow.current = at >= 0 ? Math.floor(at / columns) : null;
  }

  const overscan = useOverscan(arrangement);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => layout?.scroller ?? null,
    estimateSize: () => estimate,
    // Measured heights belong to one column count: a row of another holds
    // other cards.
    getItemKey: (row) => columns + ":" + row,
    overscan,
    scrollMargin: layout?.offset ?? 0,
    gap: gapY,
    rangeExtractor,
  });

  const layerRef = useRef<HTMLDivElement>(null);
  useRowHeights(layerRef, virtualizer.measureElement);
  const layer = shelfLayer(virtualizer.getVirtualItems(), items.length, columns, gapY);
  return (
    <div ref={shelfRef} className="relative w-full" style={{ height: virtualizer.getTotalSize() }} onFocus={onFocus} onBlur={onBlur}>
      <div
        ref={layerRef}
        className="absolute top-0 left-0 grid w-full"
        style={{
          gridTemplateColumns: `repeat(${columns}, ${columnTrack})`,
          gridTemplateRows: layer.tracks.map((track) => (track === "auto" ? track : track + "px")).join(" "),
          columnGap: gapX,
          rowGap: gapY,
          transform: `translateY(${layer.top - virtualizer.options.scrollMargin}px)`,
        }}
      >
        {layer.cells.map((cell) => {
          const item = items[cell.item] as T;
          const key = itemKey(item);
          return (
            <div
              key={key}
              data-key={key}
              data-index={cell.row}
              data-column={cell.column}
              // One track of the cell's width: a card's unbroken line (a
              // long byline) is cut short inside it rather than widening it.
              className="grid grid-cols-[minmax(0,1fr)]"
              style={{ gridRow: cell.track, gridColumn: cell.column + 1 }}
            >
              {renderItem(item)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
