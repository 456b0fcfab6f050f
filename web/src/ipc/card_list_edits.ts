// A notebook's card list as `list_cards` answers it (live cards, oldest
// first), changed the way a write changes the stored cards, and a re-read
// list merged with the one held before.
//
// Pure functions over arrays of `Card`; the query cache around them is
// card_cache.ts. Every edit answers a new array and leaves the cards it does
// not change as the very objects it was given, so that what the page built
// from them (the map's nodes, the readers' painted marks) is kept.
import type { Card } from "./records";

/** The list with `card` where a read would list it: after every card made
 * no later (the list is ordered by creation time alone, and of two made in
 * the same millisecond the one stored first comes first). Null when the
 * list holds the card already. */
export function withCreatedCard(cards: readonly Card[], card: Card): Card[] | null {
  let at = cards.length;
  while (at > 0 && cards[at - 1]!.createdAt > card.createdAt) at--;
  if (cards.some((held) => held.id === card.id)) return null;
  return [...cards.slice(0, at), card, ...cards.slice(at)];
}

/** The list once the card with `id` is deleted: gone, and its children
 * under its own parent (or at the root); with the card and the one listed
 * before it. Null when the list does not hold the card. The children's
 * modification times are not known here. */
export function withDeletedCard(cards: readonly Card[], id: string): { cards: Card[]; deleted: Card; afterId: string | null } | null {
  const index = cards.findIndex((card) => card.id === id);
  if (index < 0) return null;
  const deleted = cards[index]!;
  const out: Card[] = [];
  for (const card of cards) {
    if (card === deleted) continue;
    out.push(card.parentCardId === id ? { ...card, parentCardId: deleted.parentCardId } : card);
  }
  return { cards: out, deleted, afterId: index > 0 ? cards[index - 1]!.id : null };
}

/** The list once `card` (as it was deleted) is live again, with each of
 * `childIds` that the list holds moved under it. It goes back right after
 * `afterId` (the card listed before it when it was deleted; null: it was
 * first) when that is still its place by creation time, so that of cards
 * made in the same millisecond it keeps its place; else where a new card of
 * its time would go. Null when the list holds the card already.
 * Modification times are not known here. */
export function withRestoredCard(cards: readonly Card[], card: Card, childIds: readonly string[], afterId: string | null): Card[] | null {
  if (cards.some((held) => held.id === card.id)) return null;
  const moved = new Set(childIds);
  const reattached = cards.map((held) => (moved.has(held.id) && held.parentCardId !== card.id ? { ...held, parentCardId: card.id } : held));
  const at = afterId === null ? 0 : reattached.findIndex((held) => held.id === afterId) + 1;
  const before = reattached[at - 1];
  const next = reattached[at];
  const fits = at > 0 || afterId === null;
  if (fits && (!before || before.createdAt <= card.createdAt) && (!next || next.createdAt >= card.createdAt)) {
    return [...reattached.slice(0, at), card, ...reattached.slice(at)];
  }
  return withCreatedCard(reattached, card);
}

/** The fields of `Card`, every one (the type below fails to compile when
 * one is missing): what two cards are compared by. */
const CARD_FIELDS = [
  "id",
  "notebookId",
  "documentId",
  "anchor",
  "excerptText",
  "excerptImage",
  "noteMd",
  "displayTitle",
  "color",
  "parentCardId",
  "sortOrder",
  "collapsed",
  "createdAt",
  "modifiedAt",
  "posX",
  "posY",
  "isGroup",
  "frameW",
  "frameH",
  "inInbox",
] as const satisfies readonly (keyof Card)[];
const everyField: Exclude<keyof Card, (typeof CARD_FIELDS)[number]> extends never ? true : never = true;
void everyField;

/** `next` (a list read again) with every card equal to one in `held` field
 * for field replaced by that card's object, and `held` itself when nothing
 * changed. Cards are matched by id, so a card deleted or restored in the
 * middle of the list does not make every later card a new object, as a
 * comparison place by place would. Anything other than two lists of cards
 * is answered as `next`. */
export function shareCards(held: unknown, next: unknown): unknown {
  if (!Array.isArray(held) || !Array.isArray(next) || !next.every(isCardLike)) return next;
  let byId: Map<unknown, unknown> | null = null;
  let same = held.length === next.length;
  const out = next.map((card: Card, i) => {
    let old: unknown = held[i];
    if (!isCardLike(old) || old.id !== card.id) {
      byId ??= new Map(held.filter(isCardLike).map((c) => [c.id, c]));
      old = byId.get(card.id);
    }
    const kept = old === card || (isCardLike(old) && sameFields(old, card)) ? old : card;
    if (kept !== held[i]) same = false;
    return kept;
  });
  return same ? held : out;
}

function isCardLike(value: unknown): value is Card {
  return typeof value === "object" && value !== null && typeof (value as { id?: unknown }).id === "string";
}

/** The same values in every field of a card; a card's fields are plain values. */
function sameFields(a: Card, b: Card): boolean {
  for (const field of CARD_FIELDS) if (a[field] !== b[field]) return false;
  return true;
}
