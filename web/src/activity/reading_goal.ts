// The daily reading goal: minutes of reading that make a day count. One
// value for the whole page, kept in local storage under
// `STORAGE_KEYS.readingGoal` as {"dailyMinutes": n}.
import { createLocalPreference, nearestChoice, numberField, readPreference } from "../lib/local_preference";
import { STORAGE_KEYS } from "../lib/storage_keys";

// The JSON field is page contract; do not rename.

/** The goals offered, in order; 0 means no goal. */
export const GOAL_CHOICES = [0, 10, 20, 30, 45, 60, 90] as const;
export type GoalMinutes = (typeof GOAL_CHOICES)[number];

export interface ReadingGoal {
  dailyMinutes: GoalMinutes;
}

export const DEFAULT_READING_GOAL: ReadingGoal = { dailyMinutes: 30 };

/** The nearest offered goal, the smaller on a tie; anything that is not a
 * positive finite number is no goal. */
export function normalizeReadingGoal(value: unknown): ReadingGoal {
  const minutes = numberField(value, "dailyMinutes");
  if (!Number.isFinite(minutes) || minutes <= 0) return { dailyMinutes: 0 };
  return { dailyMinutes: nearestChoice(GOAL_CHOICES, minutes) };
}

/** The stored goal; absent or unparsable gives the default of 30 minutes. */
export function readReadingGoal(store: Pick<Storage, "getItem"> | null): ReadingGoal {
  return readPreference(store, STORAGE_KEYS.readingGoal, DEFAULT_READING_GOAL, normalizeReadingGoal);
}

export const readingGoal = createLocalPreference<ReadingGoal>(STORAGE_KEYS.readingGoal, DEFAULT_READING_GOAL, normalizeReadingGoal);

export const useReadingGoal = readingGoal.use;
