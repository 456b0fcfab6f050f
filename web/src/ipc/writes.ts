// Writes and the cached reads they make stale.
//
// INVALIDATIONS is the table of which keys each write invalidates once it has
// succeeded (or, for the runs marked `always`, once it has settled either
// way), and which cached value a write's answer replaces outright. Screens
// call `writeCommand` (or use it as a mutation function) instead of pairing
// calls and invalidations by hand; their own Parts may invalidate more.
//
// A new excerpt, a deletion and its undo are put into the notebook's cached
// card list from the answer instead of reading the whole list again (see
// card_cache.ts). Card moves (re-parenting, a manual position, a frame size)
// are optimistic: see `moveCard`.
import type { QueryClient } from "@tanstack/react-query";
import { whenIdle } from "../lib/idle_work";
import { applyCardsChange, documentOfChange, type CardsChange } from "./card_cache";
import { countCards, documentListKeys } from "./document_counts";
import { call, type ArgsOf, type ResultOf } from "./commands";
import { queryKeys, type Key } from "./query_keys";
import type { Card } from "./records";
import { onWindowClosing } from "../lib/window_closing";

/** What a write touches that its arguments may not name: the notebook of a
 * card command called with only the card id. Without it the notebook-scoped
 * keys are invalidated for every notebook, which is safe, only wider. */
export interface WriteScope {
  notebookId?: string;
}

interface Rule<K extends WriteCommand> {
  keys: (args: ArgsOf<K>, scope: WriteScope) => Key[];
  /** Invalidate after a failure too (long runs whose partial work counts). */
  always?: boolean;
  /** The cache entry the answer replaces before the invalidations. */
  replaces?: (args: ArgsOf<K>) => Key;
  /** Resolve as soon as the backend answers and read the stale keys again
   * behind it: for writes the user makes one after another and waits on
   * each time, whose stale data takes longer to read the larger the library. */
  refreshBehind?: boolean;
  /** What the answer tells of the change to a notebook's card list: put
   * into the cached list at once, which is then read again only where the
   * answer does not tell it all, and then without waiting. */
  cardsChange?: (args: ArgsOf<K>, result: ResultOf<K>, scope: WriteScope) => CardsChange | null;
}

export type WriteCommand =
  | "create_notebook"
  | "rename_notebook"
  | "delete_notebook"
  | "attach_document_to_notebook"
  | "detach_document_from_notebook"
  | "remove_document"
  | "update_document_meta"
  | "reset_reading_progress"
  | "create_excerpt"
  | "create_card_group"
  | "set_card_group_active"
  | "set_card_placements"
  | "delete_card"
  | "restore_card"
  | "update_card"
  | "tidy_notebook_map"
  | "set_card_collapsed"
  | "reparent_card"
  | "set_card_position"
  | "set_frame_size"
  | "add_card_link"
  | "remove_card_link"
  | "tag_card"
  | "untag_card"
  | "create_canvas_view"
  | "update_canvas_view"
  | "delete_canvas_view"
  | "apply_review"
  | "revert_review"
  | "set_review_suspended"
  | "mark_document_opened"
  | "update_reading_position"
  | "record_reading_session"
  | "set_document_chapters"
  | "index_document_content"
  | "save_document_cover"
  | "save_llm_settings"
  | "embed_documents"
  | "clear_source_index"
  | "create_chat_thread"
  | "delete_chat_thread";

const k = queryKeys;
const cardsAndNotebooks = (notebookId: string | undefined): Key[] => [k.cards(notebookId), k.notebooks()];
/** What counts due cards: every due list, the statistics, the tag decks.
 * Marked stale, they are read again only where a screen shows them. */
const dueCounts = (): Key[] => [k.reviewDue(), k.reviewStats(), k.reviewTagDecks()];

export const INVALIDATIONS: { readonly [K in WriteCommand]: Rule<K> } = {
  create_notebook: { keys: () => [k.notebooks()] },
  rename_notebook: { keys: () => [k.notebooks()] },
  // Its cards go for good: out of the documents' excerpt counts and the due counts.
  delete_notebook: { keys: () => [k.notebooks(), k.documents(), ...dueCounts()] },
  attach_document_to_notebook: { keys: (a) => [k.notebookDocuments(a.notebookId)] },
  detach_document_from_notebook: { keys: (a) => [k.notebookDocuments(a.notebookId)] },
  remove_document: { keys: () => [k.documents(), k.notebooks(), k.notebookDocuments()] },
  // The document's own key lies under the lists', so it is read again too.
  reset_reading_progress: { keys: () => [k.documents(), k.notebookDocuments()] },
  // A new excerpt is due at once; a deleted card leaves the due counts and
  // the tag decks, and its undo brings it back. The documents' excerpt
  // counts are changed in place (document_counts.ts).
  create_excerpt: {
    keys: (a) => [...cardsAndNotebooks(a.notebookId), k.reviewDue(), k.reviewStats()],
    cardsChange: (a, card) => (card ? { kind: "created", notebookId: a.notebookId, card } : null),
  },
  create_card_group: { keys: (a) => cardsAndNotebooks(a.notebookId) },
  set_card_group_active: { keys: (_a, s) => cardsAndNotebooks(s.notebookId) },
  set_card_placements: { keys: (a) => cardsAndNotebooks(a.notebookId) },
  delete_card: {
    keys: (_a, s) => [...cardsAndNotebooks(s.notebookId), ...dueCounts()],
    cardsChange: (a, _r, s) => (s.notebookId ? { kind: "deleted", notebookId: s.notebookId, id: a.id } : null),
  },
  restore_card: {
    keys: (_a, s) => [...cardsAndNotebooks(s.notebookId), ...dueCounts()],
    cardsChange: (a, _r, s) => (s.notebookId ? { kind: "restored", notebookId: s.notebookId, id: a.id, childIds: a.childIds } : null),
  },
  update_card: { keys: (_a, s) => [k.cards(s.notebookId)] },
  tidy_notebook_map: { keys: (a) => [k.cards(a.notebookId)] },
  set_card_collapsed: { keys: (_a, s) => [k.cards(s.notebookId)] },
  reparent_card: { keys: (_a, s) => [k.cards(s.notebookId)], always: true },
  set_card_position: { keys: (_a, s) => [k.cards(s.notebookId)], always: true },
  set_frame_size: { keys: (_a, s) => [k.cards(s.notebookId)], always: true },
  add_card_link: { keys: (_a, s) => [k.cardLinks(s.notebookId)] },
  remove_card_link: { keys: (_a, s) => [k.cardLinks(s.notebookId)] },
  // A tag deck counts the due cards that carry its tag.
  tag_card: { keys: (_a, s) => [k.tags(s.notebookId), k.reviewDue(), k.reviewTagDecks()] },
  untag_card: { keys: (_a, s) => [k.tags(s.notebookId), k.reviewDue(), k.reviewTagDecks()] },
  create_canvas_view: { keys: (a) => [k.canvasViews(a.notebookId)] },
  update_canvas_view: { keys: (a) => [k.canvasViews(a.notebookId)] },
  delete_canvas_view: { keys: (a) => [k.canvasViews(a.notebookId)] },
  // A rating or its undo moves a card in or out of the due counts of its
  // notebook and its tags as well as the statistics; the due lists are left
  // alone (a running session keeps its queue). The next card must not wait
  // for those counts: with 20,000 cards due, reading them again took most of
  // a second after every rating.
  apply_review: { keys: () => [k.reviewStats(), k.reviewTagDecks(), k.notebooks()], refreshBehind: true },
  revert_review: { keys: () => [k.reviewStats(), k.reviewTagDecks(), k.notebooks()], refreshBehind: true },
  set_review_suspended: {
    replaces: (a) => k.reviewState(a.cardId),
    keys: () => [k.reviewDue(), k.reviewStats(), k.reviewTagDecks(), k.notebooks()],
  },
  // The reader's background writes. The opening stamp and the position are
  // written into the cached lists by the reader itself before they are sent.
  mark_document_opened: { keys: (a) => [k.documents(), k.notebookDocuments(a.notebookId)], always: true },
  update_reading_position: { keys: () => [] },
  record_reading_session: { keys: () => [k.activity()] },
  set_document_chapters: { keys: (a) => [k.documentChapters(a.documentId)] },
  index_document_content: {
    keys: (a) => [k.documents(), k.notebookDocuments(), k.documentChapters(a.documentId)],
  },
  update_document_meta: { keys: () => [k.documents(), k.notebookDocuments(), k.notebooks()] },
  save_document_cover: { keys: () => [k.documents(), k.notebookDocuments()] },
  save_llm_settings: {
    replaces: () => k.llmSettings(),
    keys: () => [k.llmModels(), k.llmCoverage(), k.llmSources()],
  },
  embed_documents: { keys: () => [k.llmCoverage(), k.llmSources()], always: true },
  // The cleared document's indexed time changes too: the reader sends its
  // text again on next opening.
  clear_source_index: { keys: () => [k.llmCoverage(), k.llmSources(), k.documents(), k.notebookDocuments()], always: true },
  create_chat_thread: { keys: (a) => [k.llmThreads(a.notebookId)] },
  // Called with the thread id only: the scope names the notebook.
  delete_chat_thread: { keys: (_a, s) => [k.llmThreads(s.notebookId)] },
};

/** After a question or a summary settled (stored or not): the notebook's
 * threads are read again, then the thread's messages, in that order, so the
 * list's order and title are in place when the new messages show. */
export async function refreshConversation(client: QueryClient, notebookId: string, threadId: string): Promise<void> {
  await client.invalidateQueries({ queryKey: queryKeys.llmThreads(notebookId) });
  await client.invalidateQueries({ queryKey: queryKeys.llmMessages(threadId) });
}

async function invalidateAll(client: QueryClient, keys: Key[]): Promise<void> {
  const batch = openBatches.get(client);
  if (batch) {
    for (const key of keys) batch.set(JSON.stringify(key), key);
    return;
  }
  await Promise.all(keys.map((queryKey) => client.invalidateQueries({ queryKey })));
}

/** Reads the key again without marking it stale on the way (so that the
 * next write may still change the list in place) and without waiting; an
 * entry nobody shows is marked stale instead, as an invalidation would.
 * The read starts once the change is drawn and the page is idle: its
 * answer (10,000 cards to parse and compare) would otherwise land in the
 * middle of drawing it. */
function readAgainBehind(client: QueryClient, key: Key) {
  const batch = openBatches.get(client);
  if (batch) {
    batch.set(JSON.stringify(key), key);
    return;
  }
  void client.invalidateQueries({ queryKey: key, exact: true, refetchType: "none", predicate: (query) => query.getObserversCount() === 0 });
  whenIdle(() => void client.refetchQueries({ queryKey: key, exact: true, type: "active" }));
}

/** The keys the writes of an open batch made stale, by their JSON text. */
const openBatches = new WeakMap<QueryClient, Map<string, Key>>();

/** Runs `run`, whose writes mark their keys stale but do not read them again
 * each: every stale key is read once, after `run` ends (also when it fails).
 * For a run of many writes (deleting many selected cards), each of which
 * would otherwise wait for a fresh card list: 20 deletions in a notebook of
 * 10,000 cards read the list 20 times and held the page for 27 s. A write
 * inside the batch resolves before the cache is read again, so code inside
 * must not rely on the cache having caught up. A batch inside a batch joins
 * it. */
export async function batchWrites<T>(client: QueryClient, run: () => Promise<T>): Promise<T> {
  if (openBatches.has(client)) return run();
  const keys = new Map<string, Key>();
  openBatches.set(client, keys);
  try {
    return await run();
  } finally {
    openBatches.delete(client);
    await invalidateAll(client, [...keys.values()]);
  }
}

// Writes sent and not answered yet. A closing window waits for them, so a
// write the page has sent is not dropped with the page.
const unanswered = new Set<Promise<unknown>>();

/** Settles once every write sent so far, and every one sent while it waits,
 * has been answered (either way). */
export async function writesAnswered(): Promise<void> {
  // Writes sent later in the same turn (by the other closing tasks) count too.
  await Promise.resolve();
  while (unanswered.size > 0) await Promise.allSettled([...unanswered]);
}
onWindowClosing(writesAnswered);

/** Calls a write, then brings the cache in line with it. Rejects with the
 * backend's text; a failed write leaves the cache as it was (apart from the
 * `always` runs, whose keys are read again either way). */
export async function writeCommand<K extends WriteCommand>(
  client: QueryClient,
  name: K,
  args: ArgsOf<K>,
  scope: WriteScope = {},
): Promise<ResultOf<K>> {
  const rule = INVALIDATIONS[name] as Rule<K>;
  let result: ResultOf<K>;
  const sent = call(name, args);
  unanswered.add(sent);
  void sent.catch(() => {}).finally(() => unanswered.delete(sent));
  try {
    result = await sent;
  } catch (error) {
    if (rule.always) await invalidateAll(client, rule.keys(args, scope));
    throw error;
  }
  if (rule.replaces) client.setQueryData(rule.replaces(args), result);
  let keys = rule.keys(args, scope);
  const change = rule.cardsChange?.(args, result, scope) ?? null;
  if (rule.cardsChange && !change) keys = [...keys, ...documentListKeys(scope.notebookId)];
  if (change) {
    const documentId = documentOfChange(client, change);
    if (documentId === undefined) keys = [...keys, ...documentListKeys(change.notebookId)];
    else if (documentId !== null) keys = [...keys, ...countCards(client, change.notebookId, documentId, change.kind === "deleted" ? -1 : 1)];
    const edit = applyCardsChange(client, change);
    if (edit !== "none") {
      const cardsKey = JSON.stringify(queryKeys.cards(change.notebookId));
      keys = keys.filter((key) => JSON.stringify(key) !== cardsKey);
      if (edit === "behind") readAgainBehind(client, queryKeys.cards(change.notebookId));
    }
  }
  const refreshed = invalidateAll(client, keys);
  if (!rule.refreshBehind) await refreshed;
  return result;
}

// ---- optimistic card moves ----------------------------------------------------------

export type CardMove =
  | {
      kind: "reparent";
      notebookId: string;
      id: string;
      parentCardId: string | null;
      sortOrder: number;
      x?: number | null;
      y?: number | null;
    }
  | { kind: "position"; notebookId: string; id: string; x: number | null; y: number | null }
  | { kind: "frame"; notebookId: string; id: string; w: number | null; h: number | null };

/** The card as it will be once the move has been stored. */
export function movedCard(card: Card, move: CardMove): Card {
  return { ...card, ...movedFields(move) };
}

function sendMove(move: CardMove): Promise<null> {
  switch (move.kind) {
    case "reparent":
      return call("reparent_card", {
        id: move.id,
        parentCardId: move.parentCardId,
        sortOrder: move.sortOrder,
        x: move.x ?? null,
        y: move.y ?? null,
      });
    case "position":
      return call("set_card_position", { id: move.id, x: move.x, y: move.y });
    case "frame":
      return call("set_frame_size", { id: move.id, w: move.w, h: move.h });
  }
}

/** Shows a change to one card at once in the notebook's cached list, then
 * stores it with `send`.
 *
 * In order: cancel reads of the notebook's cards in flight (an older reply
 * must not overwrite the patched list), keep the cached list as the snapshot,
 * merge `fields` into the card with that id, run `onOptimistic` (the caller
 * follows the change at once), call `send`; on failure put the snapshot back
 * and reject with the backend's text; either way read the list again once
 * the call has settled. */
export async function patchCardInCache<T>(
  client: QueryClient,
  notebookId: string,
  cardId: string,
  fields: Partial<Card>,
  send: () => Promise<T>,
  onOptimistic?: () => void,
): Promise<T> {
  const key = queryKeys.cards(notebookId);
  await client.cancelQueries({ queryKey: key });
  const snapshot = client.getQueryData<Card[]>(key);
  if (snapshot) {
    client.setQueryData<Card[]>(
      key,
      snapshot.map((card) => (card.id === cardId ? { ...card, ...fields } : card)),
    );
  }
  onOptimistic?.();
  try {
    return await send();
  } catch (error) {
    client.setQueryData<Card[]>(key, snapshot);
    throw error;
  } finally {
    await client.invalidateQueries({ queryKey: key });
  }
}

/** The fields a move changes. */
function movedFields(move: CardMove): Partial<Card> {
  switch (move.kind) {
    case "reparent":
      return { parentCardId: move.parentCardId, sortOrder: move.sortOrder, posX: move.x ?? null, posY: move.y ?? null };
    case "position":
      return { posX: move.x, posY: move.y };
    case "frame":
      return { frameW: move.w, frameH: move.h };
  }
}

/** Moves a card at once in the cached list, then stores the move (see
 * `patchCardInCache`); `onOptimistic` runs for re-parenting and positions,
 * where the canvas follows at once, not for frame sizes. */
export async function moveCard(client: QueryClient, move: CardMove, onOptimistic?: () => void): Promise<void> {
  await patchCardInCache(client, move.notebookId, move.id, movedFields(move), () => sendMove(move), move.kind === "frame" ? undefined : onOptimistic);
}
