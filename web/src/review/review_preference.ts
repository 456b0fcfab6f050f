// The review preference: how many due cards one session takes. One value for
// the whole page, kept in local storage under "stackmere.review" as
// {"sessionLimit": n}; every screen that shows it changes together.
import { useSyncExternalStore } from "react";

// Local-storage key and JSON field (page contract; do not rename).
export const REVIEW_PREFERENCE_KEY = "stackmere.review";

/** The session sizes offered, in order; 0 means every due card. */
export const SESSION_LIMIT_CHOICES = [0, 10, 20, 30, 50, 100] as const;
export type SessionLimit = (typeof SESSION_LIMIT_CHOICES)[number];

export interface ReviewPreference {
  sessionLimit: SessionLimit;
}

export const DEFAULT_REVIEW_PREFERENCE: ReviewPreference = { sessionLimit: 0 };

/** The nearest choice to a stored value; a tie keeps the smaller choice,
 * and anything that is not a positive finite number means all due cards. */
export function normalizeReviewPreference(value: unknown): ReviewPreference {
  const record = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const limit = Number(record.sessionLimit);
  if (!Number.isFinite(limit) || limit <= 0) return { sessionLimit: 0 };
  let best: SessionLimit = SESSION_LIMIT_CHOICES[0];
  for (const choice of SESSION_LIMIT_CHOICES) {
    if (Math.abs(choice - limit) < Math.abs(best - limit)) best = choice;
  }
  return { sessionLimit: best };
}

/** Reads the stored preference; a missing, unparsable or unreadable value
 * gives the default. */
export function readReviewPreference(store: Pick<Storage, "getItem"> | null): ReviewPreference {
  try {
    const raw = store?.getItem(REVIEW_PREFERENCE_KEY) ?? null;
    if (raw === null) return DEFAULT_REVIEW_PREFERENCE;
    return normalizeReviewPreference(JSON.parse(raw));
  } catch {
    return DEFAULT_REVIEW_PREFERENCE;
  }
}

/** The first `limit` entries, or the whole list when the limit is 0. */
export function limitSession<T>(items: readonly T[], limit: number): T[] {
  return limit > 0 ? items.slice(0, limit) : [...items];
}

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

let current: ReviewPreference | null = null;
const subscribers = new Set<() => void>();

/** The preference in force: read from storage on first use. */
export function currentReviewPreference(): ReviewPreference {
  current ??= readReviewPreference(localStore());
  return current;
}

/** Merges `patch` into the preference, normalises it, stores it (a failing
 * write is ignored: the value stays for this page's life) and tells every
 * subscriber. */
export function updateReviewPreference(patch: { sessionLimit?: number }): void {
  const next = normalizeReviewPreference({ ...currentReviewPreference(), ...patch });
  current = next;
  try {
    localStore()?.setItem(REVIEW_PREFERENCE_KEY, JSON.stringify(next));
  } catch {
    // Kept in memory only.
  }
  for (const notify of subscribers) notify();
}

/** Subscribes to changes; answers the unsubscribe function. */
export function subscribeReviewPreference(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The current preference and its update function. */
export function useReviewPreference(): [ReviewPreference, (patch: { sessionLimit?: number }) => void] {
  return [useSyncExternalStore(subscribeReviewPreference, currentReviewPreference, currentReviewPreference), updateReviewPreference];
}

/** Forgets the value read, so the next use reads storage again (tests). */
export function resetReviewPreferenceForTests(): void {
  current = null;
}
