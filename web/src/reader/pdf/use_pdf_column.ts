// The PDF reader's column: each page's size (page 1's as the estimate until
// the page's own is known, from drawing it or from reading all of them), the
// zoom, fit and rotation the user chose, the boxes and tops of the pages, the
// virtualiser over them, and scrolling to a page and offset.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Rotation } from "../geometry";
import { CONTAINER_PADDING, displayedSize, ESTIMATED_PAGE_HEIGHT, PAGE_GAP, pageBox, type PageSize } from "./page_layout";
import { clampZoom, readView, readZoom, writeView, writeZoom, type PdfView } from "./pdf_settings";

/** The share of a page that must still be in view for it to be the current one. */
const CURRENT_PAGE_SHARE = 0.35;

const NO_SIZES: readonly (PageSize | undefined)[] = [];

const sameSize = (a: PageSize, b: PageSize) => a.width === b.width && a.height === b.height;

export function usePdfColumn(documentId: string, scroller: RefObject<HTMLDivElement | null>, pageCount: number, estimate: PageSize | null) {
  const [zoom, setZoomState] = useState(() => readZoom(documentId));
  const [view, setViewState] = useState<PdfView>(() => readView(documentId));
  const [container, setContainer] = useState<PageSize>({ width: 0, height: 0 });
  /** Sizes known so far by page index (own rotation applied, the user's not). */
  const [known, setKnown] = useState(NO_SIZES);

  // The container's size, for the fit.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setContainer({ width: element.clientWidth, height: element.clientHeight }));
    observer.observe(element);
    setContainer({ width: element.clientWidth, height: element.clientHeight });
    return () => observer.disconnect();
  }, [scroller]);

  const sizes = useMemo(
    () => (estimate ? Array.from({ length: pageCount }, (_, i) => known[i] ?? estimate) : []),
    [known, pageCount, estimate],
  );
  const boxes = useMemo(
    () => sizes.map((size) => pageBox(displayedSize(size, view.rotation), container, view.fit, zoom)),
    [sizes, container, view.fit, view.rotation, zoom],
  );
  // The column's own geometry, exact in the same render as the boxes (the
  // virtualiser's total catches up only after its next measure, and a
  // scroll set against a shorter column would be clipped).
  const { starts, columnHeight } = useMemo(() => {
    const out: number[] = [];
    let at = CONTAINER_PADDING;
    for (const box of boxes) {
      out.push(at);
      at += box.height + PAGE_GAP;
    }
    return { starts: out, columnHeight: at - PAGE_GAP + CONTAINER_PADDING };
  }, [boxes]);

  const virtualizer = useVirtualizer({
    count: boxes.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (boxes[i]?.height ?? ESTIMATED_PAGE_HEIGHT) + PAGE_GAP,
    overscan: 2,
    paddingStart: CONTAINER_PADDING,
    paddingEnd: CONTAINER_PADDING - PAGE_GAP,
  });
  useLayoutEffect(() => virtualizer.measure(), [boxes, virtualizer]);

  // Scrolls always use the geometry of the latest render: a scroll deferred
  // to the next frame (a jump's offset) may run after new page sizes came
  // in, and would otherwise land where the page used to end.
  const geometry = useRef({ boxes, starts });
  geometry.current = { boxes, starts };
  /** Where the column itself last scrolled to (as the browser rounded it). */
  const ownScrollTop = useRef<number | null>(null);
  const scrollToPosition = useCallback(
    (page: number, offset: number) => {
      const element = scroller.current;
      const { boxes, starts } = geometry.current;
      const index = Math.min(Math.max(1, page), boxes.length) - 1;
      if (!element || index < 0) return;
      // The top of page 1 is the top of the column, padding included.
      element.scrollTop = index === 0 && offset === 0 ? 0 : starts[index]! + offset * (boxes[index]!.height + PAGE_GAP);
      ownScrollTop.current = element.scrollTop;
    },
    [scroller],
  );

  /** The page and offset (0..1) shown at scroll position `top`: the first
   * page with enough of it still in view. */
  const positionAt = useCallback(
    (top: number): { page: number; offset: number } => {
      let index = 0;
      let low = 0;
      let high = boxes.length - 1;
      while (low <= high) {
        const mid = (low + high) >> 1;
        if (starts[mid]! + boxes[mid]!.height - top > CURRENT_PAGE_SHARE * boxes[mid]!.height) {
          index = mid;
          high = mid - 1;
        } else low = mid + 1;
      }
      const size = boxes[index]!.height + PAGE_GAP;
      return { page: index + 1, offset: Math.min(1, Math.max(0, (top - starts[index]!) / size)) };
    },
    [boxes, starts],
  );

  /** A page's own size as drawn wins over the estimate (the user's rotation
   * taken off again). */
  const onMeasured = useCallback(
    (page: number, size: PageSize) => {
      const own = displayedSize(size, view.rotation);
      setKnown((old) => {
        const current = old[page - 1] ?? estimate;
        if (!current || sameSize(current, own)) return old;
        const next = old.slice();
        next[page - 1] = own;
        return next;
      });
    },
    [view.rotation, estimate],
  );

  /** Every page's size at once. The column is laid out again only when one
   * of them differs from what it shows: a book of equal pages costs no
   * render at all. */
  const applyPageSizes = useCallback(
    (all: readonly PageSize[]) => {
      setKnown((old) => {
        if (!estimate || all.every((size, i) => sameSize(size, old[i] ?? estimate))) return old;
        return all.slice();
      });
    },
    [estimate],
  );

  const setZoom = (value: number) => {
    const z = clampZoom(value);
    setZoomState(z);
    writeZoom(documentId, z);
  };
  const setView = (changes: Partial<PdfView>) => {
    const next = { ...view, ...changes };
    setViewState(next);
    writeView(documentId, next);
  };
  const rotateBy = (by: number) => setView({ rotation: ((view.rotation + by + 360) % 360) as Rotation });

  return {
    zoom,
    setZoom,
    view,
    setView,
    rotateBy,
    container,
    boxes,
    starts,
    columnHeight,
    virtualizer,
    scrollToPosition,
    ownScrollTop,
    positionAt,
    onMeasured,
    applyPageSizes,
  };
}

export type PdfColumn = ReturnType<typeof usePdfColumn>;
