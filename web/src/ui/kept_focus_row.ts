// The row holding keyboard focus in a windowed list, kept mounted while the
// list scrolls away from it: a row taken out of the page takes the focus
// with it, and the focus falls to the page. Rows carry their index as
// `data-index`; the list's box listens to the focus events.
import { defaultRangeExtractor, type Range } from "@tanstack/react-virtual";
import { useCallback, useRef, type FocusEvent } from "react";

/** `rows`, and `kept` (when it is still a row of the list) in its place. */
export function withKeptRow(rows: number[], kept: number | null, count: number): number[] {
  if (kept === null || kept >= count || rows.includes(kept)) return rows;
  return [...rows, kept].sort((a, b) => a - b);
}

/** The focus handlers for the list's box and the range extractor that
 * adds the focused row to those `extract` chooses. */
export function useKeptFocusRow(extract: (range: Range) => number[] = defaultRangeExtractor) {
  const focused = useRef<number | null>(null);
  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const row = event.target instanceof Element ? event.target.closest<HTMLElement>("[data-index]") : null;
    focused.current = row !== null ? Number(row.dataset.index) : null;
  }, []);
  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    if (!(event.relatedTarget instanceof Node) || !event.currentTarget.contains(event.relatedTarget)) focused.current = null;
  }, []);
  const rangeExtractor = useCallback((range: Range) => withKeptRow(extract(range), focused.current, range.count), [extract]);
  return { onFocus, onBlur, rangeExtractor };
}
