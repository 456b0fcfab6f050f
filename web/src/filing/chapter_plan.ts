// Planning the filing of loose excerpts into one group per chapter of their
// source: which chapter each excerpt belongs to, which existing groups
// already stand for a chapter (and which of those are duplicates), and what
// the user is shown before anything changes. Pure: the chapter lists and
// index states are read beforehand (read_chapters.ts).
import { anchorLabel, anchorPage, parseAnchor } from "../cards/card_text";
import { childrenIndex, descendantsOf } from "../cards/card_tree";
import type { Card, DocumentSection, SourceIndexState } from "../ipc/records";

export interface FilingBucket {
  documentId: string;
  heading: string;
  ord: number;
  /** The chapter's unfiled cards, by page (e-book excerpts last), then creation. */
  cards: Card[];
  key: string;
  /** The existing group that already stands for this chapter, or null. */
  destination: Card | null;
}

export interface ChapterGroup {
  key: string;
  group: Card;
  /** Direct children of the group. */
  rootIds: string[];
  /** Every descendant, breadth first. */
  memberIds: string[];
}

export interface DuplicateGroups {
  canonical: ChapterGroup;
  duplicate: ChapterGroup;
}

export interface FilingPlan {
  buckets: FilingBucket[];
  duplicates: DuplicateGroups[];
  cardCount: number;
  /** Unfiled excerpts whose chapter could not be told. */
  unplaced: Card[];
  problems: string[];
}

export interface FilingInput {
  /** The cards in the canvas's scope. */
  scope: readonly Card[];
  /** The canvas's whole card list. */
  cards: readonly Card[];
  /** Chapter lists by document id (empty when the document has none). */
  chapters: ReadonlyMap<string, readonly DocumentSection[]>;
  indexStates: readonly SourceIndexState[];
  /** Document titles from the library list. */
  documentTitles: ReadonlyMap<string, string>;
}

export const NO_BOOK_EXCERPTS = "No excerpts from a book are available to file by chapter";
export const NOTHING_TO_FILE = "No unfiled excerpts or duplicate chapter groups here";

/** Heading and label comparison: white space collapsed, trimmed, lower-cased. */
export function normalizeHeading(text: string): string {
  return text.split(/\s+/u).filter(Boolean).join(" ").toLocaleLowerCase();
}

export function chapterKey(documentId: string, ord: number): string {
  return documentId + "\u0000" + ord;
}

/** The chapter an excerpt lies in: for a PDF, the last chapter starting at
 * or before its page; for an e-book, the chapter whose heading is its label. */
export function chapterOf(card: Card, chapters: readonly DocumentSection[]): DocumentSection | null {
  const anchor = parseAnchor(card);
  const page = anchorPage(anchor);
  if (page !== null) {
    let found: DocumentSection | null = null;
    for (const chapter of chapters) {
      if (chapter.pageStart > page) break;
      found = chapter;
    }
    return found;
  }
  const label = anchorLabel(anchor);
  if (label !== null) {
    const wanted = normalizeHeading(label);
    return chapters.find((chapter) => normalizeHeading(chapter.heading) === wanted) ?? null;
  }
  return null;
}

/** The documents of the card list, in the order they first appear. */
export function documentsOf(cards: readonly Card[]): string[] {
  const ids = new Set<string>();
  for (const card of cards) if (card.documentId !== null) ids.add(card.documentId);
  return [...ids];
}

const PROBLEM_ENDINGS = {
  unread: " — not read yet, so its chapters are unknown. Open it once and try again.",
  "no-text": " — no text could be extracted. A scan needs OCR before anything can read it.",
  "no-chapters": " — no chapters: the PDF carries no outline, or the book declares no headings.",
} as const;

/** Why a document without chapters has none, as the user is told. */
export function problemText(documentId: string, state: SourceIndexState | undefined, titles: ReadonlyMap<string, string>): string {
  const reason = !state || state.contentIndexedAt === null ? "unread" : state.chunks === 0 ? "no-text" : "no-chapters";
  const title = titles.get(documentId) ?? (state?.title || "This book");
  return title + PROBLEM_ENDINGS[reason];
}

const byPageThenCreation = (a: Card, b: Card) => {
  const pa = anchorPage(parseAnchor(a)) ?? Infinity;
  const pb = anchorPage(parseAnchor(b)) ?? Infinity;
  return pa === pb ? a.createdAt - b.createdAt : pa < pb ? -1 : 1;
};

/** The plan, or the message that stops the filing before any dialog. */
export function planFiling(input: FilingInput): FilingPlan | { stop: string } {
  const { scope, cards, chapters } = input;
  if (documentsOf(cards).length === 0) return { stop: NO_BOOK_EXCERPTS };
  const kids = childrenIndex(scope);
  const unfiled = scope.filter((card) => !card.isGroup && card.parentCardId === null && !kids.has(card.id));
  const candidates = unfiled.filter((card) => card.documentId !== null);

  const problems = documentsOf(cards)
    .filter((id) => (chapters.get(id) ?? []).length === 0)
    .map((id) => problemText(id, input.indexStates.find((state) => state.documentId === id), input.documentTitles));

  const chapterOfCard = (card: Card) => (card.documentId === null ? null : chapterOf(card, chapters.get(card.documentId) ?? []));

  // Groups that already stand for one chapter.
  const groupsByKey = new Map<string, ChapterGroup[]>();
  for (const group of scope) {
    if (!group.isGroup || group.parentCardId !== null) continue;
    const members = descendantsOf(group.id, kids);
    const memberIds = members.map((card) => card.id);
    let key: string | null = null;
    let heading = "";
    let single = true;
    for (const member of members) {
      const chapter = chapterOfCard(member);
      if (!chapter) continue;
      const memberKey = chapterKey(member.documentId!, chapter.ord);
      if (key === null) {
        key = memberKey;
        heading = normalizeHeading(chapter.heading);
      } else if (memberKey !== key) single = false;
    }
    if (key === null || !single) continue;
    const title = normalizeHeading(group.displayTitle ?? "");
    if (title !== heading && !title.endsWith(" — " + heading)) continue;
    let list = groupsByKey.get(key);
    if (!list) groupsByKey.set(key, (list = []));
    list.push({ key, group, rootIds: (kids.get(group.id) ?? []).map((card) => card.id), memberIds });
  }
  const canonical = new Map<string, ChapterGroup>();
  const duplicates: DuplicateGroups[] = [];
  for (const [key, list] of groupsByKey) {
    list.sort(
      (a, b) =>
        b.memberIds.length - a.memberIds.length ||
        a.group.createdAt - b.group.createdAt ||
        (a.group.id < b.group.id ? -1 : a.group.id > b.group.id ? 1 : 0),
    );
    canonical.set(key, list[0]!);
    for (const duplicate of list.slice(1)) duplicates.push({ canonical: list[0]!, duplicate });
  }

  // Buckets of the candidates by chapter.
  const buckets = new Map<string, FilingBucket>();
  const unplaced: Card[] = [];
  for (const card of candidates) {
    const chapter = chapterOfCard(card);
    if (!chapter) {
      unplaced.push(card);
      continue;
    }
    const key = chapterKey(card.documentId!, chapter.ord);
    let bucket = buckets.get(key);
    if (!bucket) {
      bucket = { documentId: card.documentId!, heading: chapter.heading, ord: chapter.ord, cards: [], key, destination: canonical.get(key)?.group ?? null };
      buckets.set(key, bucket);
    }
    bucket.cards.push(card);
  }
  const documentOrder = documentsOf(candidates);
  const ordered = [...buckets.values()].sort(
    (a, b) => documentOrder.indexOf(a.documentId) - documentOrder.indexOf(b.documentId) || a.ord - b.ord,
  );
  for (const bucket of ordered) bucket.cards.sort(byPageThenCreation);

  if (unfiled.length === 0 && duplicates.length === 0) return { stop: NOTHING_TO_FILE };
  return {
    buckets: ordered,
    duplicates,
    cardCount: ordered.reduce((sum, bucket) => sum + bucket.cards.length, 0),
    unplaced,
    problems,
  };
}

/** The dialog's texts for a plan. */
export function planSummary(plan: FilingPlan) {
  const n = plan.cardCount;
  const reused = plan.buckets.filter((bucket) => bucket.destination !== null).length;
  const created = plan.buckets.length - reused;
  const d = plan.duplicates.length;
  const u = plan.unplaced.length;
  const nothing = n === 0 && d === 0;
  return {
    headline: nothing
      ? "Nothing here can be filed by chapter."
      : n + " unfiled cards: " + reused + " existing groups reused, " + created + " new groups created, " + d + " duplicate groups merged.",
    duplicatesLine: d > 0 ? d + " duplicate chapter groups will be merged into their fullest existing group." : null,
    unplacedLine: u > 0 ? u + " stay where they are — no chapter could be told for them." : null,
    cancelLabel: nothing ? "Close" : "Cancel",
    confirmLabel: nothing ? null : n > 0 ? "File " + n + " cards" : "Merge " + d + " duplicates",
  };
}
