// How the page labels, filters and orders documents: the size line, the
// title-or-author filter, the four document sorts (progress itself is read in
// lib/reading_position) and the stored choice of sort. Shared by the library
// and the notebook workspace; pure apart from the two storage functions.
import type { Document } from "../ipc";
import { readingProgress } from "../lib/reading_position";
import { STORAGE_KEYS } from "../lib/storage_keys";

// ---- labels ---------------------------------------------------------------

/** A stored page count as it may be drawn: a whole number from 1 up; null
 * for none, and for a count no reader can have (negative, zero, a fraction,
 * or beyond the numbers the page holds exactly), which the backend stores as
 * sent and an old or hand-edited library may hold. */
export function drawnPageCount(count: number | null | undefined): number | null {
  return count !== null && count !== undefined && Number.isSafeInteger(count) && count > 0 ? count : null;
}

/** "312 p.", "1 ch.", "14 chs.", "EPUB", or "" for a PDF not yet counted. */
export function sizeLine(document: Pick<Document, "kind" | "pageCount">): string {
  const count = drawnPageCount(document.pageCount);
  if (document.kind === "epub") {
    if (count === null) return "EPUB";
    return count + " ch" + (count === 1 ? "." : "s.");
  }
  return count !== null ? count + " p." : "";
}

/** The line under a title: the trimmed authors and the size line, joined
 * by " · ", leaving out whichever is empty. */
export function bylineOf(document: Pick<Document, "authors" | "kind" | "pageCount">): string {
  return [document.authors?.trim() ?? "", sizeLine(document)].filter((part) => part !== "").join(" · ");
}

// ---- filtering --------------------------------------------------------------

/** The filter's text as it is compared: trimmed and lower-cased. */
export function filterNeedle(text: string): string {
  return text.trim().toLowerCase();
}

/** The documents whose title or authors contain the filter text. */
export function filterDocuments<T extends Pick<Document, "title" | "authors">>(documents: readonly T[], text: string): T[] {
  const needle = filterNeedle(text);
  if (needle === "") return [...documents];
  return documents.filter(
    (d) => d.title.toLowerCase().includes(needle) || (d.authors ?? "").toLowerCase().includes(needle),
  );
}

// ---- sorting ----------------------------------------------------------------

export const DOCUMENT_SORTS = ["recent", "added", "title", "progress"] as const;
export type DocumentSort = (typeof DOCUMENT_SORTS)[number];

/** Menu labels, in menu order (page texts). */
export const DOCUMENT_SORT_LABELS: Record<DocumentSort, string> = {
  recent: "Recently read",
  added: "Recently added",
  title: "Title",
  progress: "Least finished",
};

/** Books without a position sort after the finished ones. */
const NO_PROGRESS = 1.5;

type Sortable = Pick<Document, "title" | "addedAt" | "lastOpenedAt" | "readingPosition" | "pageCount">;

const DOCUMENT_COMPARATORS: Record<DocumentSort, (a: Sortable, b: Sortable) => number> = {
  recent: (a, b) => (b.lastOpenedAt ?? 0) - (a.lastOpenedAt ?? 0),
  added: (a, b) => b.addedAt - a.addedAt,
  title: (a, b) => a.title.localeCompare(b.title),
  progress: (a, b) => (readingProgress(a) ?? NO_PROGRESS) - (readingProgress(b) ?? NO_PROGRESS),
};

/** A sorted copy; equal keys keep the backend's order (newest import first). */
export function sortDocuments<T extends Sortable>(documents: readonly T[], sort: DocumentSort): T[] {
  if (sort !== "progress") return [...documents].sort(DOCUMENT_COMPARATORS[sort]);
  // Parse each position once rather than at every comparison.
  const keyed = documents.map((document) => ({ document, key: readingProgress(document) ?? NO_PROGRESS }));
  return keyed.sort((a, b) => a.key - b.key).map(({ document }) => document);
}

export function documentComparator(sort: DocumentSort): (a: Sortable, b: Sortable) => number {
  return DOCUMENT_COMPARATORS[sort];
}

// ---- the stored sort ----------------------------------------------------------

/** Reads a stored choice among `choices`; anything else, or an unreadable
 * storage, gives `fallback`. */
export function readStoredChoice<T extends string>(key: string, choices: readonly T[], fallback: T): T {
  try {
    const stored = globalThis.localStorage?.getItem(key);
    return (choices as readonly (string | null | undefined)[]).includes(stored) ? (stored as T) : fallback;
  } catch {
    return fallback;
  }
}

/** Stores a choice; a storage that refuses is ignored. */
export function writeStoredChoice(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // The choice simply is not kept.
  }
}

export function readDocumentSort(): DocumentSort {
  return readStoredChoice(STORAGE_KEYS.documentSort, DOCUMENT_SORTS, "recent");
}

export function writeDocumentSort(sort: DocumentSort): void {
  writeStoredChoice(STORAGE_KEYS.documentSort, sort);
}

// ---- the opening stamp -----------------------------------------------------

/** The cached list with `id` stamped as opened now: above every stamp in the
 * list, so the order of recency is strict even within one millisecond. */
export function withOpeningStamp<T extends Pick<Document, "id" | "lastOpenedAt">>(documents: readonly T[], id: string, now: number): T[] {
  const latest = documents.reduce((max, d) => Math.max(max, d.lastOpenedAt ?? 0), 0);
  const stamp = Math.max(now, latest + 1);
  return documents.map((d) => (d.id === id ? { ...d, lastOpenedAt: stamp } : d));
}
