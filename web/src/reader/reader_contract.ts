// What the notebook workspace hands to a reader (PDF or EPUB), and what a
// reader hands back. The workspace owns the route, the layout and the cards;
// a reader owns its document view and reports through these callbacks.
import type { Card, Document } from "../ipc/records";
import type { ScreenPoint } from "../lib/screen_point";

/** Fields of a card a reader may change through the workspace. */
export type CardChanges = Partial<Pick<Card, "displayTitle" | "noteMd" | "color" | "excerptText" | "inInbox">>;

/** A chapter the user asked to summarise, as the reader knows it. */
export interface ReaderChapter {
  title: string;
  /** 1-based first page (PDF) or section index (EPUB). */
  startPage: number;
  /** 1-based last page, inclusive; null when the reader does not know it. */
  endPage: number | null;
}

export interface ReaderProps {
  notebookId: string;
  document: Document;
  /** The notebook's cards taken from this document, narrowed by the header's tag filter. */
  cards: Card[];
  selectedCardId: string | null;
  onSelectCard: (cardId: string | null) => void;
  /** Runs `update_card`; the workspace shows "Could not update: " on failure. */
  onEditCard: (card: Card, changes: CardChanges) => void;
  onDeleteCard: (card: Card) => void;
  /** A reader calls this after it created an excerpt card. */
  onExcerptCreated: (point: ScreenPoint, markerColor: string) => void;
  /** The reader registers the function that shows a card's anchor; null on unmount. */
  registerJump: (jump: ((card: Card) => void) | null) => void;
  /** The reader registers the function that shows a page (PDF) or section number (EPUB). */
  registerPageJump: (jump: ((page: number) => void) | null) => void;
  /** Opens the Ask tab with a chapter summary request. */
  onSummariseChapter: (chapter: ReaderChapter) => void;
  /** PDF only: the page to show once the document is open (the `page` search parameter). */
  initialPage?: number;
  /** Called when the reader first shows its document (a PDF's first page
   * drawn, an e-book's first section laid out) or cannot open it; the
   * workspace holds back work that would compete with that first view. */
  onFirstView?: () => void;
}
