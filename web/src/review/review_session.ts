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

const DAY_MS = 86_400_000;

/** The start of the UTC day holding `at`: the review day the statistics
 * count "today" by. */
export function reviewDayOf(at: number): number {
  return at - (((at % DAY_MS) + DAY_MS) % DAY_MS);
}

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
export function keepSession(
  deck: Deck,
  queue: readonly DueCard[],
  reviewedCount: number,
  store: Store | null = sessionStore(),
  startedDay: number = reviewDayOf(Date.now()),
): void {
  try {
    if (queue.length === 0) {
      store?.removeItem(STORAGE_KEYS.reviewSession);
      store?.removeItem(STORAGE_KEYS.reviewSessionDay);
      return;
    }
    const value: StoredSession = {
      notebookId: deck.notebookId,
      tagId: deck.tagId,
      queueCardIds: queue.map((entry) => entry.card.id),
      reviewedCount,
    };
    // The day goes under a key of its own: the session record keeps the
    // shape other builds read and write.
    store?.setItem(STORAGE_KEYS.reviewSessionDay, String(startedDay));
    store?.setItem(STORAGE_KEYS.reviewSession, JSON.stringify(value));
  } catch {
    // A session that cannot be kept is only lost on reload.
  }
}

export function forgetStoredSession(store: Store | null = sessionStore()): void {
  try {
    store?.removeItem(STORAGE_KEYS.reviewSession);
    store?.removeItem(STORAGE_KEYS.reviewSessionDay);
  } catch {
    // Nothing to do.
  }
}

function storedSessionDay(store: Store | null): number | null {
  try {
    const raw = store?.getItem(STORAGE_KEYS.reviewSessionDay) ?? null;
    const day = raw === null ? NaN : Number(raw);
    return Number.isFinite(day) ? day : null;
  } catch {
    return null;
  }
}

export interface ResumedSession {
  deck: Deck;
  /** The kept queue and count, or null when the session is to start afresh. */
  restored: StoredSession | null;
  /** The review day the session belongs to. */
  startedDay: number;
}

/** What the screen opens on at mount: the kept session as it was when it
 * was started today. One from an earlier day (the tab stayed open over
 * night) names only its deck: its queue and count were that day's, so the
 * deck starts again from today's due list; its ratings are stored already.
 * A kept session without a day (written before the day was kept) is taken
 * as today's. */
export function resumeSession(store: Store | null = sessionStore(), now: number = Date.now()): ResumedSession | null {
  const restored = readStoredSession(store);
  if (restored === null) return null;
  const deck = { notebookId: restored.notebookId, tagId: restored.tagId };
  const today = reviewDayOf(now);
  const startedDay = storedSessionDay(store) ?? today;
  if (startedDay < today) {
    forgetStoredSession(store);
    return { deck, restored: null, startedDay: today };
  }
  return { deck, restored, startedDay };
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

/** True when a due list was fetched today: one cached on an earlier day
 * misses the cards that have fallen due since and may hold cards changed
 * elsewhere. */
export function isDueListFromToday(fetchedAt: number, now: number = Date.now()): boolean {
  return fetchedAt >= reviewDayOf(now);
}

export function resetReviewChangesForTests(): void {
  lastReviewChangeAt = 0;
}
