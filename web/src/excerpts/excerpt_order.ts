// The excerpt list's reading order and its sections by source.
//
// PDF excerpts come first by page; every other card (e-book excerpts, notes,
// cards with an unreadable anchor) follows, and cards on the same page keep
// the order they were made in. With more than one document the list is cut
// into one section per document of the notebook (in the notebook's order),
// then sections for cards whose document is no longer on the shelf, then the
// cards without a document.
import { anchorLabel, anchorPage, parseAnchor } from "../cards/card_text";
import type { Card } from "../ipc/records";

export interface ExcerptSource {
  id: string;
  title: string;
}

export interface ExcerptSection {
  key: string;
  title: string;
  cards: Card[];
}

export const DETACHED_SOURCE_TITLE = "Source not on this shelf";
export const NOTES_TITLE = "Notes";

export function readingPage(card: Card): number {
  return anchorPage(parseAnchor(card)) ?? Infinity;
}

/** Cards by page, then by creation time; a new array. */
export function readingOrder(cards: readonly Card[]): Card[] {
  const keyed = cards.map((card) => ({ card, page: readingPage(card) }));
  keyed.sort((a, b) => (a.page === b.page ? a.card.createdAt - b.card.createdAt : a.page < b.page ? -1 : 1));
  return keyed.map((entry) => entry.card);
}

/** The sections of the list; one untitled section when there are not at
 * least two documents. Empty sections are left out. */
export function excerptSections(cards: readonly Card[], documents?: readonly ExcerptSource[]): ExcerptSection[] {
  const ordered = readingOrder(cards);
  if (!documents || documents.length < 2) return ordered.length > 0 ? [{ key: "all", title: "", cards: ordered }] : [];
  const buckets = new Map<string | null, Card[]>();
  for (const card of ordered) {
    let bucket = buckets.get(card.documentId);
    if (!bucket) buckets.set(card.documentId, (bucket = []));
    bucket.push(card);
  }
  const sections: ExcerptSection[] = [];
  const listed = new Set<string>();
  for (const document of documents) {
    listed.add(document.id);
    const bucket = buckets.get(document.id);
    if (bucket) sections.push({ key: "doc:" + document.id, title: document.title, cards: bucket });
  }
  // Map iteration keeps the order of each bucket's first card.
  for (const [documentId, bucket] of buckets) {
    if (documentId !== null && !listed.has(documentId)) sections.push({ key: "gone:" + documentId, title: DETACHED_SOURCE_TITLE, cards: bucket });
  }
  const notes = buckets.get(null);
  if (notes) sections.push({ key: "notes", title: NOTES_TITLE, cards: notes });
  return sections;
}

/** Where a card sits in its source: "p." and the page of a PDF excerpt, the
 * chapter label of an e-book excerpt ("EPUB" without one), "note" else. */
export function excerptLocation(card: Card): string {
  const anchor = parseAnchor(card);
  const page = anchorPage(anchor);
  if (page !== null) return "p." + page;
  if (anchor?.kind === "epub") return anchorLabel(anchor) ?? "EPUB";
  return "note";
}
