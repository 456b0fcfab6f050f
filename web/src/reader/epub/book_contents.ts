// The book's table of contents as the reader's Contents tab lists it: the
// engine's tree flattened depth first, each entry with the stored chapter
// whose heading is its label, and the entry that marks where the reader is.
// A dictionary or a reference work carries tens of thousands of entries and
// as many chapters, so every look-up here is one through a map built once
// per table or chapter list, never a search of one list for each entry of
// the other (that took seconds, and was done again on every page turn).
import type { FoliateTocItem } from "foliate-js/view.js";
import type { DocumentSection } from "../../ipc";
import { readerChapter, type ContentsEntry } from "../ReaderSidebar";

export interface TocEntry {
  label: string;
  href: string;
  depth: number;
}

/** `items` flattened depth first, 0 at the top; labels trimmed. */
export function flattenToc(items: FoliateTocItem[] | undefined, depth = 0, out: TocEntry[] = []): TocEntry[] {
  for (const item of items ?? []) {
    out.push({ label: (item.label ?? "").trim(), href: item.href ?? "", depth });
    flattenToc(item.subitems, depth + 1, out);
  }
  return out;
}

/** How a label and a chapter heading are compared. */
const headingKey = (text: string) => text.replace(/\s+/g, " ").trim().toLowerCase();

/** The Contents entries of `toc`: each carries the first stored chapter
 * whose heading equals its label (white space collapsed, trimmed, case
 * ignored). */
export function contentsEntries(toc: readonly TocEntry[], chapters: readonly DocumentSection[]): ContentsEntry[] {
  const byHeading = new Map<string, DocumentSection>();
  for (const chapter of chapters) {
    const key = headingKey(chapter.heading);
    if (!byHeading.has(key)) byHeading.set(key, chapter);
  }
  return toc.map((t, i) => {
    const chapter = byHeading.get(headingKey(t.label));
    return { id: String(i), label: t.label, depth: t.depth, ...(chapter ? { chapter: readerChapter(chapter) } : {}) };
  });
}

/** Finds the entry of the place the reader shows: the first whose href is
 * the place's, else the first whose label is its label; -1 for none. */
export function currentEntryFinder(toc: readonly TocEntry[]): (place: { href: string; label: string } | null) => number {
  const byHref = new Map<string, number>();
  const byLabel = new Map<string, number>();
  toc.forEach((t, i) => {
    if (!byHref.has(t.href)) byHref.set(t.href, i);
    if (!byLabel.has(t.label)) byLabel.set(t.label, i);
  });
  return (place) => (place ? (byHref.get(place.href) ?? byLabel.get(place.label) ?? -1) : -1);
}
