import { describe, expect, it } from "vitest";
import type { ReviewState } from "../ipc";
import { intervalText, ratingChoices, toSchedulerCard } from "./scheduler";

const MIN = 60_000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

describe("interval text", () => {
  it.each<[string, number, string]>([
    ["20 seconds", 20_000, "<1m"],
    ["59.9 seconds", 59_900, "<1m"],
    ["one minute", MIN, "1m"],
    ["30 minutes", 30 * MIN, "30m"],
    ["59.4 minutes", 59.4 * MIN, "59m"],
    ["59.5 minutes rounds up to an hour", 59.5 * MIN, "1h"],
    ["23 hours", 23 * HOUR, "23h"],
    ["23.5 hours rounds up to a day", 23.5 * HOUR, "1d"],
    ["3 days", 3 * DAY, "3d"],
    ["29 days", 29 * DAY, "29d"],
    ["30 days", 30 * DAY, "1mo"],
    ["45 days (1.5 months rounds up)", 45 * DAY, "2mo"],
    ["344 days", 344 * DAY, "11mo"],
    ["345 days (11.5 months)", 345 * DAY, "1y"],
    ["ten years", 3650 * DAY, "10y"],
  ])("%s", (_name, span, text) => {
    expect(intervalText(span)).toBe(text);
  });
});

const AT = Date.UTC(2026, 0, 15, 9, 30);

function state(fields: Partial<ReviewState>): ReviewState {
  return { cardId: "c1", state: 0, due: AT, stability: 0, difficulty: 0, reps: 0, lapses: 0, lastReview: null, suspended: false, ...fields };
}

describe("rating choices", () => {
  it("a new card gets four whole-day intervals, strictly increasing, all in state Review", () => {
    const choices = ratingChoices(state({}), AT);
    expect(choices.map((c) => c.label)).toEqual(["Again", "Hard", "Good", "Easy"]);
    const days = choices.map((c) => (c.outcome.due - AT) / DAY);
    for (const d of days) {
      expect(d).toBeGreaterThanOrEqual(1);
      expect(Number.isInteger(d)).toBe(true);
    }
    expect([...days].sort((a, b) => a - b)).toEqual(days);
    expect(new Set(days).size).toBe(4);
    for (const c of choices) {
      expect(c.outcome.state).toBe(2);
      expect(c.outcome.reps).toBe(1);
      expect(c.outcome.lapses).toBe(0);
    }
  });

  it("Again on a reviewed card counts a lapse; the others do not", () => {
    const reviewed = state({ state: 2, stability: 12, difficulty: 5, reps: 4, lapses: 1, lastReview: AT - 12 * DAY, due: AT });
    expect(ratingChoices(reviewed, AT).map((c) => c.outcome.lapses)).toEqual([2, 1, 1, 1]);
  });

  it("turns a stored state into the scheduler's card with elapsed and scheduled days as fractions", () => {
    const card = toSchedulerCard(state({ state: 2, lastReview: AT - 1.5 * DAY, due: AT + 2 * DAY }), AT);
    expect(card.elapsed_days).toBe(1.5);
    expect(card.scheduled_days).toBe(3.5);
    expect(card.last_review?.getTime()).toBe(AT - 1.5 * DAY);
    // A review time before the last review never gives negative days.
    expect(toSchedulerCard(state({ lastReview: AT + DAY }), AT).elapsed_days).toBe(0);
    expect(toSchedulerCard(state({}), AT)).toMatchObject({ elapsed_days: 0, scheduled_days: 0, learning_steps: 0, last_review: undefined });
  });

  it("stays what this library version answered for a fixed card and time", () => {
    const reviewed = state({ state: 2, stability: 8.2, difficulty: 6.1, reps: 5, lapses: 1, lastReview: AT - 9 * DAY, due: AT - DAY });
    const choices = ratingChoices(reviewed, AT).map(({ interval, outcome }) => ({ interval, ...outcome, fsrsLog: JSON.parse(outcome.fsrsLog ?? "null") }));
    expect(choices).toMatchInlineSnapshot(`
      [
        {
          "difficulty": 8.70332489,
          "due": 1768555800000,
          "fsrsLog": {
            "difficulty": 6.1,
            "due": "2026-01-06T09:30:00.000Z",
            "elapsed_days": 9,
            "last_elapsed_days": 9,
            "learning_steps": 0,
            "rating": 1,
            "review": "2026-01-15T09:30:00.000Z",
            "scheduled_days": 8,
            "stability": 8.2,
            "state": 2,
          },
          "interval": "1d",
          "lapses": 2,
          "rating": 1,
          "reps": 6,
          "stability": 1.25354983,
          "state": 2,
        },
        {
          "difficulty": 7.39622663,
          "due": 1770024600000,
          "fsrsLog": {
            "difficulty": 6.1,
            "due": "2026-01-06T09:30:00.000Z",
            "elapsed_days": 9,
            "last_elapsed_days": 9,
            "learning_steps": 0,
            "rating": 2,
            "review": "2026-01-15T09:30:00.000Z",
            "scheduled_days": 8,
            "stability": 8.2,
            "state": 2,
          },
          "interval": "18d",
          "lapses": 1,
          "rating": 2,
          "reps": 6,
          "stability": 17.99293366,
          "state": 2,
        },
        {
          "difficulty": 6.08912837,
          "due": 1770543000000,
          "fsrsLog": {
            "difficulty": 6.1,
            "due": "2026-01-06T09:30:00.000Z",
            "elapsed_days": 9,
            "last_elapsed_days": 9,
            "learning_steps": 0,
            "rating": 3,
            "review": "2026-01-15T09:30:00.000Z",
            "scheduled_days": 8,
            "stability": 8.2,
            "state": 2,
          },
          "interval": "24d",
          "lapses": 1,
          "rating": 3,
          "reps": 6,
          "stability": 24.48356112,
          "state": 2,
        },
        {
          "difficulty": 4.78203011,
          "due": 1771839000000,
          "fsrsLog": {
            "difficulty": 6.1,
            "due": "2026-01-06T09:30:00.000Z",
            "elapsed_days": 9,
            "last_elapsed_days": 9,
            "learning_steps": 0,
            "rating": 4,
            "review": "2026-01-15T09:30:00.000Z",
            "scheduled_days": 8,
            "stability": 8.2,
            "state": 2,
          },
          "interval": "1mo",
          "lapses": 1,
          "rating": 4,
          "reps": 6,
          "stability": 38.69748162,
          "state": 2,
        },
      ]
    `);
  });
});
