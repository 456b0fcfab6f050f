// The rules both library tabs share for what a list shows: when the filter
// bar appears, which items survive the filter, the "N of M" count and the
// line under a filter that leaves nothing; and the small display rules of
// the shelf (the book to resume, the reading-progress bar). Pure, so the
// tabs only compose.
import type { Document } from "../ipc";

/** Lists up to this long show without a filter bar. */
export const FILTER_BAR_AFTER = 5;

export interface ShelfView<T> {
  /** The items to show, filtered and sorted. */
  shown: T[];
  /** Whether the filter bar is shown at all. */
  filterBar: boolean;
  /** The bar's count: shown, " of ", total. */
  count: string;
}

/** What a tab shows of `all` for the typed filter text. The filter applies
 * only while its bar is shown: once a list shrinks to five, a text typed
 * earlier would otherwise hide items behind a field that is no longer there
 * to clear. */
export function shelfView<T>(
  all: readonly T[],
  filterText: string,
  filter: (items: readonly T[], text: string) => T[],
  sort: (items: readonly T[]) => T[],
): ShelfView<T> {
  const filterBar = all.length > FILTER_BAR_AFTER;
  const shown = sort(filterBar ? filter(all, filterText) : all);
  return { shown, filterBar, count: shown.length + " of " + all.length };
}

/** The line in place of a list the filter emptied. */
export function nothingMatchesText(filterText: string): string {
  return "Nothing matches “" + filterText.trim() + "”.";
}

/** The document opened most recently; never-opened ones do not count. */
export function lastReadDocument<T extends Pick<Document, "lastOpenedAt">>(documents: readonly T[]): T | null {
  let latest: T | null = null;
  for (const document of documents) {
    if (document.lastOpenedAt === null) continue;
    if (latest === null || document.lastOpenedAt > (latest.lastOpenedAt ?? 0)) latest = document;
  }
  return latest;
}

/** The bar never shows empty for a book that has been started. */
const MIN_FILL = 0.02;

/** The progress bar of a document card: the fill's CSS width, the rounded
 * percentage for assistive technology and the text beside the bar. */
export function progressBar(progress: number): { width: string; percent: number; label: string } {
  const percent = Math.round(progress * 100);
  return { width: Math.max(progress, MIN_FILL) * 100 + "%", percent, label: percent + "%" };
}
