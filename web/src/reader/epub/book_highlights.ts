// The notebook's excerpts highlighted in a book. The engine draws an
// annotation only into a section on screen, and every section it loads
// comes with a new, empty overlay: so a section's highlights are drawn when
// it loads, and a change of the cards, of recall mode or of the revealed
// set redraws only the highlights on screen whose look changed. A notebook
// may hold tens of thousands of excerpts of one book; a section shows a few.
import type { Card } from "../../ipc/records";
import { parseAnchor } from "../anchors";

/** What of the engine's view the highlights use. */
export interface HighlightTarget {
  addAnnotation(annotation: { value: string }): unknown;
  deleteAnnotation(annotation: { value: string }): unknown;
}

const readCfis = new WeakMap<Card, string | null>();

/** The CFI of the card's e-book anchor, or null for any other card; read
 * once per card object. */
export function epubCfiOf(card: Card): string | null {
  let cfi = readCfis.get(card);
  if (cfi === undefined) {
    const anchor = parseAnchor(card.anchor);
    cfi = anchor?.kind === "epub" ? anchor.cfi : null;
    readCfis.set(card, cfi);
  }
  return cfi;
}

/** The e-book cards by their CFI; of two cards on the same passage the
 * first in the list is the one drawn and clicked. */
export function cardsByCfi(cards: readonly Card[]): Map<string, Card> {
  const byCfi = new Map<string, Card>();
  for (const card of cards) {
    const cfi = epubCfiOf(card);
    if (cfi !== null && !byCfi.has(cfi)) byCfi.set(cfi, card);
  }
  return byCfi;
}

/** How a card's highlight looks; two cards that look alike give the same text. */
export type HighlightLook = (card: Card) => string;

export class BookHighlights {
  readonly #target: HighlightTarget;
  readonly #sectionOf: (cfi: string) => number | undefined;
  /** Each CFI's section, asked of the engine once. */
  readonly #sections = new Map<string, number | undefined>();
  #cards = new Map<string, Card>();
  #bySection = new Map<number, string[]>();
  #look: HighlightLook = () => "";
  /** What is drawn in each shown section: CFI → look. */
  readonly #drawn = new Map<number, Map<string, string>>();

  constructor(target: HighlightTarget, sectionOf: (cfi: string) => number | undefined) {
    this.#target = target;
    this.#sectionOf = sectionOf;
  }

  /** Takes the cards and their look, and brings the highlights of the
   * sections on screen up to date: those of cards gone are removed, those
   * new or changed in look drawn. */
  update(cards: Map<string, Card>, look: HighlightLook, shown: readonly number[]): void {
    if (cards !== this.#cards) {
      this.#cards = cards;
      this.#bySection = new Map();
      for (const cfi of cards.keys()) {
        const section = this.#section(cfi);
        if (section === undefined) continue;
        const list = this.#bySection.get(section);
        if (list) list.push(cfi);
        else this.#bySection.set(section, [cfi]);
      }
    }
    this.#look = look;
    for (const section of [...this.#drawn.keys()]) if (!shown.includes(section)) this.#drawn.delete(section);
    for (const section of shown) this.#draw(section, this.#drawn.get(section) ?? new Map());
  }

  /** A section the engine has just loaded, on an overlay of its own: every
   * highlight of it is drawn. */
  sectionLoaded(section: number): void {
    this.#draw(section, new Map());
  }

  #draw(section: number, drawn: Map<string, string>): void {
    for (const cfi of [...drawn.keys()]) {
      if (this.#cards.has(cfi)) continue;
      drawn.delete(cfi);
      void this.#target.deleteAnnotation({ value: cfi });
    }
    for (const cfi of this.#bySection.get(section) ?? []) {
      const look = this.#look(this.#cards.get(cfi)!);
      if (drawn.get(cfi) === look) continue;
      drawn.set(cfi, look);
      void this.#target.addAnnotation({ value: cfi });
    }
    this.#drawn.set(section, drawn);
  }

  #section(cfi: string): number | undefined {
    if (!this.#sections.has(cfi)) this.#sections.set(cfi, this.#sectionOf(cfi));
    return this.#sections.get(cfi);
  }
}
