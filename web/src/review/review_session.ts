// The review session's pure rules: the interrupted session kept in session
// storage, building a queue from a due list, and whether a cached due list
// is recent enough to build from.
import type { DueCard } from "../ipc";
import { limitSession } from "./review_preference";
import type { Deck } from "./review_data";
import { STORAGE_KEYS } from "../lib/storage_keys";

// The JSON shape under STORAGE_KEYS.reviewSession is page contract; do not
// rename its fields.

export interface StoredSession {
  notebookId: string | null;
  tagId: string | null;
  queueCardIds: string[];
  reviewedCount: number;
}

type Store = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export function sessionStore(): Store | null {
  try {
    return globalThis.sessionStorage ?? null;
  } catch {
    return null;
  }
}

function isStoredSession(value: unknown): value is StoredSession {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const v = value as Record<string, unknown>;
  const nullOrString = (x: unknown) => x === null || typeof x === "string";
  return (
    nullOrString(v.notebookId) &&
    (v.tagId === undefined || nullOrString(v.tagId)) &&
    Array.isArray(v.queueCardIds) &&
    v.queueCardIds.every((id) => typeof id === "string" && id !== "") &&
    Number.isInteger(v.reviewedCount) &&
    (v.reviewedCount as number) >= 0
  );
}

/** The stored session, or null; a value that does not parse or is not a
 * valid session is removed. */
export function readStoredSession(store: Store | null = sessionStore()): StoredSession | null {
  try {
    const raw = store?.getItem(STORAGE_KEYS.reviewSession) ?? null;
    if (raw === null) return null;
    let value: unknown;
    try {
      value = JSON.parse(raw);
    } catch {
      value = undefined;
    }
    if (!isStoredSession(value)) {
      store?.removeItem(STORAGE_KEYS.reviewSession);
      return null;
    }
    return { notebookId: value.notebookId, tagId: value.tagId ?? null, queueCardIds: [...value.queueCardIds], reviewedCount: value.reviewedCount };
  } catch {
    return null;
  }
}

/** Keeps the running session (keys in their contract order); an empty queue
 * removes it. Storage failures are ignored. */
export function keepSession(deck: Deck, queue: readonly DueCard[], reviewedCount: number, store: Store | null = sessionStore()): void {
  try {
    if (queue.length === 0) {
      store?.removeItem(STORAGE_KEYS.reviewSession);
      return;
    }
    const value: StoredSession = {
      notebookId: deck.notebookId,
      tagId: deck.tagId,
      queueCardIds: queue.map((entry) => entry.card.id),
      reviewedCount,
    };
    store?.setItem(STORAGE_KEYS.reviewSession, JSON.stringify(value));
  } catch {
    // A session that cannot be kept is only lost on reload.
  }
}

export function forgetStoredSession(store: Store | null = sessionStore()): void {
  try {
    store?.removeItem(STORAGE_KEYS.reviewSession);
  } catch {
    // Nothing to do.
  }
}

export function sameDeck(a: Deck, b: Deck): boolean {
  return a.notebookId === b.notebookId && a.tagId === b.tagId;
}

/** The queue of a session: a restored session of the same deck keeps its
 * stored order, dropping cards no longer due and adding none; otherwise the
 * due list (already ordered by due time) cut to the session limit. */
export function buildQueue(due: readonly DueCard[], deck: Deck, restored: StoredSession | null, sessionLimit: number): DueCard[] {
  if (restored && sameDeck(deck, restored)) {
    const byId = new Map(due.map((entry) => [entry.card.id, entry]));
    return restored.queueCardIds.flatMap((id) => {
      const entry = byId.get(id);
      return entry ? [entry] : [];
    });
  }
  return limitSession(due, sessionLimit);
}

// When the page last stored or undid a rating. The due lists are not
// invalidated by ratings (a running session keeps its queue), so a list in
// the cache may predate the latest rating and carry the rated card with its
// earlier state; a queue is built only from a list fetched after this.
let lastReviewChangeAt = 0;

export function noteReviewChange(at: number = Date.now()): void {
  lastReviewChangeAt = Math.max(lastReviewChangeAt, at);
}

/** True when a due list fetched at `fetchedAt` already reflects every
 * rating and undo made by this page. */
export function isDueListCurrent(fetchedAt: number): boolean {
  return fetchedAt > lastReviewChangeAt;
}

export function resetReviewChangesForTests(): void {
  lastReviewChangeAt = 0;
}
