// Which of the notebook's excerpts are painted on which page of a PDF, and
// how. A notebook may hold tens of thousands of excerpts of one book: each
// card's anchor is read once (a refreshed card list keeps the objects of the
// cards that did not change), the cards are indexed by the pages they touch
// once per card list, and a page's painted list is handed out again, the
// same array, while nothing painted on that page has changed. A click that
// moves the selection then redraws only the pages of the two cards it
// concerns, and a scroll redraws none.
import type { Card } from "../../ipc/records";
import { anchorRectsOnPage, parseAnchor, type PdfAnchor } from "../anchors";
import { rotatePoint, rotateRect, type Point, type Rect, type Rotation } from "../geometry";

export interface PaintedExcerpt {
  cardId: string;
  color: string;
  /** Display fractions of this page. */
  rects: Rect[];
  polygon: Point[] | null;
  hidden: boolean;
  selected: boolean;
}

/** One card's marks on one page, as stored (unrotated). */
export interface PageMark {
  card: Card;
  rects: Rect[];
  polygon: Point[] | null;
}

export interface PaintInputs {
  rotation: Rotation;
  recall: boolean;
  revealed: ReadonlySet<string>;
  selectedCardId: string | null;
}

const readAnchors = new WeakMap<Card, PdfAnchor | null>();

/** The card's PDF anchor, or null for any other card; read once per card object. */
export function pdfAnchorOf(card: Card): PdfAnchor | null {
  let anchor = readAnchors.get(card);
  if (anchor === undefined) {
    const parsed = parseAnchor(card.anchor);
    anchor = parsed?.kind === "pdf" ? parsed : null;
    readAnchors.set(card, anchor);
  }
  return anchor;
}

const readMarks = new WeakMap<Card, readonly (readonly [number, PageMark])[]>();

/** The card's marks with their pages; made once per card object. */
function marksOf(card: Card): readonly (readonly [number, PageMark])[] {
  let marks = readMarks.get(card);
  if (marks === undefined) {
    const anchor = pdfAnchorOf(card);
    const made: [number, PageMark][] = [];
    if (anchor) {
      const pages = new Set<number>([anchor.page]);
      for (const more of anchor.continues ?? []) pages.add(more.page);
      for (const page of pages) {
        const rects = anchorRectsOnPage(anchor, page);
        const polygon = anchor.page === page && anchor.polygon ? anchor.polygon : null;
        if (rects.length > 0 || polygon) made.push([page, { card, rects, polygon }]);
      }
    }
    marks = made;
    readMarks.set(card, marks);
  }
  return marks;
}

/** The marks of every page, each page's in the order of `cards` (the
 * painting order: later cards lie above and are hit first). A card paints
 * its own rectangles on its anchor's page, and there its polygon, and the
 * rectangles of each continuation on that continuation's page. A card's
 * marks are made once per card object: a list read again, or changed by
 * one card, only sorts the marks it holds already into pages. */
export function marksByPage(cards: readonly Card[]): Map<number, PageMark[]> {
  const byPage = new Map<number, PageMark[]>();
  for (const card of cards) {
    for (const [page, mark] of marksOf(card)) {
      const marks = byPage.get(page);
      if (marks) marks.push(mark);
      else byPage.set(page, [mark]);
    }
  }
  return byPage;
}

interface KeptPage {
  rotation: Rotation;
  /** What each painted entry was made from, to tell whether it still holds. */
  from: { mark: PageMark; hidden: boolean; selected: boolean }[];
  painted: PaintedExcerpt[];
}

const NOTHING: PaintedExcerpt[] = [];

/** A painter of pages that keeps each page's last list: asked for a page
 * whose marks, colours, rotation, recall state and selection are as last
 * time, it answers the very array it answered then. */
export function pagePainter() {
  const kept = new Map<number, KeptPage>();
  return (byPage: ReadonlyMap<number, readonly PageMark[]>, page: number, inputs: PaintInputs): PaintedExcerpt[] => {
    const marks = byPage.get(page);
    if (!marks) {
      kept.delete(page);
      return NOTHING;
    }
    const from = marks.map((mark) => ({
      mark,
      hidden: inputs.recall && !inputs.revealed.has(mark.card.id),
      selected: mark.card.id === inputs.selectedCardId,
    }));
    const last = kept.get(page);
    if (last && last.rotation === inputs.rotation && sameMarks(last.from, from)) return last.painted;
    const painted = from.map(({ mark, hidden, selected }) => ({
      cardId: mark.card.id,
      color: mark.card.color,
      rects: mark.polygon ? [] : mark.rects.map((r) => rotateRect(r, inputs.rotation)),
      polygon: mark.polygon ? mark.polygon.map((p) => rotatePoint(p, inputs.rotation)) : null,
      hidden,
      selected,
    }));
    kept.set(page, { rotation: inputs.rotation, from, painted });
    return painted;
  };
}

function sameMarks(a: KeptPage["from"], b: KeptPage["from"]): boolean {
  if (a.length !== b.length) return false;
  return a.every((x, i) => {
    const y = b[i]!;
    return (
      x.hidden === y.hidden &&
      x.selected === y.selected &&
      x.mark.card.id === y.mark.card.id &&
      x.mark.card.color === y.mark.card.color &&
      x.mark.rects === y.mark.rects &&
      x.mark.polygon === y.mark.polygon
    );
  });
}
