// A write's effect on a notebook's cached card list, put into the list from
// what its answer tells, so that the page does not wait for all of the
// notebook's cards to be read again after each excerpt, deletion or undo
// (at 10,000 cards that read, and the comparison of its answer with the
// list held, took most of the gesture's time).
//
// Only a list held as last read is changed: one marked stale, or being read
// after being marked stale, is left to its read. A read already running
// for another reason (a remount, the window's focus) would answer the list
// as it was before the write: it is cancelled, and the list read again
// once changed. The cards of deleted cards are kept here (a few hundred,
// per query client) so that an undo can put the card back without a read.
import type { QueryClient } from "@tanstack/react-query";
import { withCreatedCard, withDeletedCard, withRestoredCard } from "./card_list_edits";
import { queryKeys } from "./query_keys";
import type { Card } from "./records";

export type CardsChange =
  | { kind: "created"; notebookId: string; card: Card }
  | { kind: "deleted"; notebookId: string; id: string }
  | { kind: "restored"; notebookId: string; id: string; childIds: string[] };

/** "exact": the list is now what a read would answer. "behind": it shows
 * the change, but not all of it is known here (the backend's modification
 * times), so it is to be read again, without waiting. "none": nothing was
 * changed; the list is to be read as after any write. */
export type CardsEdit = "exact" | "behind" | "none";

const DELETED_KEPT = 500;
interface Deleted {
  card: Card;
  /** The card listed before it when it was deleted. */
  afterId: string | null;
}

const deletedCards = new WeakMap<QueryClient, Map<string, Deleted>>();

/** Puts `change` into the cached list of its notebook, synchronously. */
export function applyCardsChange(client: QueryClient, change: CardsChange): CardsEdit {
  const key = queryKeys.cards(change.notebookId);
  const state = client.getQueryCache().find({ queryKey: key, exact: true })?.state;
  if (!state || state.status !== "success" || state.isInvalidated || !Array.isArray(state.data)) return "none";
  const interrupted = state.fetchStatus !== "idle";
  // Cancelling puts the list back as it was when the read began, at once.
  if (interrupted) void client.cancelQueries({ queryKey: key, exact: true });
  const cards = client.getQueryData<Card[]>(key) ?? [];
  let next: Card[] | null = null;
  let exact = false;
  switch (change.kind) {
    case "created":
      next = change.card.notebookId === change.notebookId ? withCreatedCard(cards, change.card) : null;
      exact = true;
      break;
    case "deleted": {
      const outcome = withDeletedCard(cards, change.id);
      if (outcome) keepDeleted(client, { card: outcome.deleted, afterId: outcome.afterId });
      next = outcome?.cards ?? null;
      break;
    }
    case "restored": {
      const deleted = takeDeleted(client, change.id);
      next = deleted ? withRestoredCard(cards, deleted.card, change.childIds, deleted.afterId) : null;
      break;
    }
  }
  if (next === null) return "none";
  client.setQueryData(key, next);
  return exact && !interrupted ? "exact" : "behind";
}

/** Keeps the card as deleted; the deleted cards under it move to its
 * parent, as the backend moves every child of a deleted card. */
function keepDeleted(client: QueryClient, deleted: Deleted) {
  const { card } = deleted;
  let kept = deletedCards.get(client);
  if (!kept) deletedCards.set(client, (kept = new Map()));
  for (const [id, held] of kept) {
    if (held.card.parentCardId === card.id) kept.set(id, { ...held, card: { ...held.card, parentCardId: card.parentCardId } });
  }
  kept.delete(card.id);
  kept.set(card.id, deleted);
  if (kept.size > DELETED_KEPT) kept.delete(kept.keys().next().value!);
}

/** The document the card of `change` was taken from (null: none), read
 * before the change is applied; undefined when that is not known here (a
 * deletion from a list that is not held, an undo of a card not kept). */
export function documentOfChange(client: QueryClient, change: CardsChange): string | null | undefined {
  switch (change.kind) {
    case "created":
      return change.card.documentId;
    case "deleted":
      return client.getQueryData<Card[]>(queryKeys.cards(change.notebookId))?.find((card) => card.id === change.id)?.documentId;
    case "restored":
      return deletedCards.get(client)?.get(change.id)?.card.documentId;
  }
}

function takeDeleted(client: QueryClient, id: string): Deleted | undefined {
  const kept = deletedCards.get(client);
  const deleted = kept?.get(id);
  kept?.delete(id);
  return deleted;
}
