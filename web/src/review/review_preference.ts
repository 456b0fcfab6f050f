// The review preference: how many due cards one session takes. One value for
// the whole page, kept in local storage under `STORAGE_KEYS.reviewPreference`
// as {"sessionLimit": n}; every screen that shows it changes together.
import { createLocalPreference, nearestChoice, numberField, readPreference } from "../lib/local_preference";
import { STORAGE_KEYS } from "../lib/storage_keys";

// The JSON field is page contract; do not rename.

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
  const limit = numberField(value, "sessionLimit");
  if (!Number.isFinite(limit) || limit <= 0) return { sessionLimit: 0 };
  return { sessionLimit: nearestChoice(SESSION_LIMIT_CHOICES, limit) };
}

/** Reads the stored preference; a missing, unparsable or unreadable value
 * gives the default. */
export function readReviewPreference(store: Pick<Storage, "getItem"> | null): ReviewPreference {
  return readPreference(store, STORAGE_KEYS.reviewPreference, DEFAULT_REVIEW_PREFERENCE, normalizeReviewPreference);
}

/** The first `limit` entries, or the whole list when the limit is 0. */
export function limitSession<T>(items: readonly T[], limit: number): T[] {
  return limit > 0 ? items.slice(0, limit) : [...items];
}

const preference = createLocalPreference<ReviewPreference>(STORAGE_KEYS.reviewPreference, DEFAULT_REVIEW_PREFERENCE, normalizeReviewPreference);

/** The preference in force: read from storage on first use. */
export const currentReviewPreference = preference.current;

/** Merges `patch` into the preference, normalises it, stores it (a failing
 * write is ignored: the value stays for this page's life) and tells every
 * subscriber. */
export const updateReviewPreference = (patch: { sessionLimit?: number }): void => preference.update(patch as Partial<ReviewPreference>);

/** Subscribes to changes; answers the unsubscribe function. */
export const subscribeReviewPreference = preference.subscribe;

/** The current preference and its update function. */
export function useReviewPreference(): [ReviewPreference, (patch: { sessionLimit?: number }) => void] {
  return [preference.use()[0], updateReviewPreference];
}

/** Forgets the value read, so the next use reads storage again (tests). */
export const resetReviewPreferenceForTests = preference.resetForTests;
