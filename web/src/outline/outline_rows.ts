// The outline's rows: the cards of the canvas's scope as an indented tree,
// depth first, narrowed by the find text.
//
// The index (children in sibling order, roots, lower-cased titles) is built
// once per card list; a keystroke in the find field only walks it, so typing
// stays cheap on a large map.
import { cardTitle } from "../cards/card_text";
import type { Card } from "../ipc/records";

export interface OutlineRow {
  card: Card;
  /** 0 for a root. */
  depth: number;
  /** At least one child among the given cards. */
  hasChildren: boolean;
}

export interface OutlineIndex {
  cards: readonly Card[];
  byId: Map<string, Card>;
  children: Map<string, Card[]>;
  roots: Card[];
  /** Cards no root reaches through parent links (they sit on a loop), in
   * sibling order. */
  unreached: Card[];
  titles: Map<string, string>;
}

/** Sibling order of the outline: sort order, then creation time, then id. */
export function compareOutline(a: Card, b: Card): number {
  return a.sortOrder - b.sortOrder || a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

export function buildOutlineIndex(cards: readonly Card[]): OutlineIndex {
  const byId = new Map(cards.map((card) => [card.id, card]));
  const children = new Map<string, Card[]>();
  const roots: Card[] = [];
  const titles = new Map<string, string>();
  for (const card of cards) {
    titles.set(card.id, cardTitle(card).toLocaleLowerCase());
    const parent = card.parentCardId;
    if (parent === null || !byId.has(parent)) {
      roots.push(card);
      continue;
    }
    let group = children.get(parent);
    if (!group) children.set(parent, (group = []));
    group.push(card);
  }
  for (const group of children.values()) group.sort(compareOutline);
  roots.sort(compareOutline);
  const reached = new Set<string>();
  const stack = [...roots];
  while (stack.length > 0) {
    const card = stack.pop()!;
    if (reached.has(card.id)) continue;
    reached.add(card.id);
    for (const kid of children.get(card.id) ?? []) stack.push(kid);
  }
  const unreached = cards.filter((card) => !reached.has(card.id)).sort(compareOutline);
  return { cards, byId, children, roots, unreached, titles };
}

/** The find text as it is compared: trimmed and lower-cased. */
export function normalizeFind(find: string): string {
  return find.trim().toLocaleLowerCase();
}

/** The rows to show. Without a find text a collapsed card's children are
 * not listed; with one, only matching cards and their ancestors are, with
 * every branch open. A card is listed once even where parent links loop. */
export function flattenOutline(index: OutlineIndex, find: string): OutlineRow[] {
  const needle = normalizeFind(find);
  let shown: Set<string> | null = null;
  if (needle !== "") {
    shown = new Set();
    for (const card of index.cards) {
      if (!index.titles.get(card.id)!.includes(needle)) continue;
      let at: Card | undefined = card;
      while (at && !shown.has(at.id)) {
        shown.add(at.id);
        at = at.parentCardId !== null ? index.byId.get(at.parentCardId) : undefined;
      }
    }
  }
  const rows: OutlineRow[] = [];
  const emitted = new Set<string>();
  const walk = (root: Card) => {
    const stack: [Card, number][] = [[root, 0]];
    while (stack.length > 0) {
      const [card, depth] = stack.pop()!;
      if (emitted.has(card.id)) continue;
      if (shown && !shown.has(card.id)) continue;
      emitted.add(card.id);
      const kids = index.children.get(card.id);
      rows.push({ card, depth, hasChildren: kids !== undefined });
      if (!kids || (!shown && card.collapsed)) continue;
      for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i]!, depth + 1]);
    }
  };
  for (const root of index.roots) walk(root);
  // Cards on a parent loop are reached from no root: list them as trees of their own.
  for (const card of index.unreached) walk(card);
  return rows;
}

/** Where the find text lies in a title, for highlighting; null when absent. */
export function findRange(title: string, find: string): [number, number] | null {
  const needle = normalizeFind(find);
  if (needle === "") return null;
  const at = title.toLocaleLowerCase().indexOf(needle);
  return at < 0 ? null : [at, at + needle.length];
}
