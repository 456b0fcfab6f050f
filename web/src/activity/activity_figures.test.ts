import { describe, expect, it } from "vitest";
import type { ActivityDay } from "../ipc";
import {
  barsOf,
  bookLine,
  durationText,
  emptyDay,
  fillDays,
  goalShare,
  heatColumns,
  heatLevel,
  metricText,
  streakOf,
  totalsOf,
  weekdayRow,
} from "./activity_figures";
import { dayOf, dayOffsetMs } from "./day";
import { normalizeReadingGoal, readReadingGoal } from "./reading_goal";

const MIN = 60_000;
const day = (d: number, fields: Partial<ActivityDay> = {}): ActivityDay => ({ ...emptyDay(d), ...fields });
/** A period ending today (the last entry) from minutes read per day. */
const reading = (minutes: number[]) => minutes.map((m, i) => day(100 + i, { activeMs: m * MIN }));

describe("the reading goal", () => {
  it.each<[string, unknown, number]>([
    ["15 reads as 10 (the smaller on a tie)", { dailyMinutes: 15 }, 10],
    ["100 as 90", { dailyMinutes: 100 }, 90],
    ["3 as no goal", { dailyMinutes: 3 }, 0],
    ["5 as no goal", { dailyMinutes: 5 }, 0],
    ["6 as 10", { dailyMinutes: 6 }, 10],
    ["50 as 45", { dailyMinutes: 50 }, 45],
    ["75 as 60 (a tie)", { dailyMinutes: 75 }, 60],
    ["a numeric string", { dailyMinutes: "20" }, 20],
    ["negative", { dailyMinutes: -10 }, 0],
    ["not a number", { dailyMinutes: "lots" }, 0],
    ["null", null, 0],
  ])("%s", (_name, value, minutes) => {
    expect(normalizeReadingGoal(value).dailyMinutes).toBe(minutes);
  });

  it("no stored goal, or one that does not parse, is 30 minutes", () => {
    expect(readReadingGoal({ getItem: () => null }).dailyMinutes).toBe(30);
    expect(readReadingGoal({ getItem: () => "{" }).dailyMinutes).toBe(30);
    expect(readReadingGoal({ getItem: () => '{"dailyMinutes":45}' }).dailyMinutes).toBe(45);
    expect(readReadingGoal(null).dailyMinutes).toBe(30);
  });
});

describe("the streak", () => {
  it.each<[string, number[], number, number]>([
    ["no goal: today counts when read", [0, 5, 1, 2], 0, 3],
    ["no goal: today not read yet does not break it", [4, 5, 1, 0], 0, 3],
    ["no goal: ends at the first day without reading", [5, 0, 5, 5, 0], 0, 2],
    ["with a goal: days under it break the streak", [30, 30, 29, 30, 31], 30, 2],
    ["with a goal: today under it counts from yesterday", [30, 30, 30, 10], 30, 3],
    ["nothing read", [0, 0, 0], 0, 0],
    ["yesterday missed and today not read", [5, 0, 0], 0, 0],
  ])("%s", (_name, minutes, goal, streak) => {
    expect(streakOf(reading(minutes), goal)).toBe(streak);
  });

  it("cannot count past the period", () => {
    expect(streakOf(reading(Array<number>(365).fill(40)), 30)).toBe(365);
  });
});

describe("totals", () => {
  it("a day with pages alone is not an active day", () => {
    const t = totalsOf([day(1, { pages: 12 }), day(2, { cards: 1 }), day(3, { reviews: 2 }), day(4, { listenedMs: 1 }), day(5)]);
    expect(t).toEqual({ activeMs: 0, listenedMs: 1, pages: 12, cards: 1, reviews: 2, activeDays: 3 });
  });

  it("fills every day of the period, missing ones at 0", () => {
    const filled = fillDays([day(11, { cards: 2 })], 10, 13);
    expect(filled.map((d) => [d.day, d.cards])).toEqual([[10, 0], [11, 2], [12, 0], [13, 0]]);
  });
});

describe("the heat map", () => {
  it.each<[number, number, 0 | 1 | 2 | 3 | 4]>([
    [0, 10, 0],
    [5, 0, 0],
    [-1, 10, 0],
    [1, 10, 1],
    [2.5, 10, 1],
    [2.6, 10, 2],
    [5, 10, 2],
    [5.1, 10, 3],
    [7.5, 10, 3],
    [7.6, 10, 4],
    [10, 10, 4],
  ])("value %d of peak %d is level %d", (value, peak, level) => {
    expect(heatLevel(value, peak)).toBe(level);
  });

  it("a period starting on a Thursday has three empty cells on top of its first column", () => {
    // Day 0, 1 January 1970, was a Thursday.
    expect(weekdayRow(0)).toBe(3);
    expect(weekdayRow(-3)).toBe(0);
    const columns = heatColumns([0, 1, 2, 3, 4].map((d) => day(d)));
    expect(columns.map((c) => c.map((cell) => cell?.day ?? null))).toEqual([[null, null, null, 0, 1, 2, 3], [4, null, null, null, null, null, null]]);
  });
});

describe("bars", () => {
  it("an empty period draws every bar at 2 %", () => {
    const { bars, goalLine } = barsOf(reading(Array<number>(40).fill(0)), "pages", 30);
    expect(bars).toHaveLength(30);
    expect(bars.every((b) => b.height === 2)).toBe(true);
    expect(goalLine).toBeNull();
  });

  it("reading minutes scale to the goal when it is above every day, with the goal line", () => {
    const { bars, scale, goalLine } = barsOf(reading([15, 1, 0]), "minutes", 60);
    expect(scale).toBe(60);
    expect(bars.map((b) => b.height)).toEqual([25, 4, 2]);
    expect(goalLine).toBe(100);
  });
});

describe("texts", () => {
  it.each<[number, string]>([
    [0, "0 min"],
    [29_999, "0 min"],
    [59 * MIN, "59 min"],
    [60 * MIN, "1 h"],
    [65 * MIN, "1 h 5 min"],
    [150 * MIN, "2 h 30 min"],
  ])("%d ms is %s", (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it("metric texts", () => {
    const d = day(1, { activeMs: 90 * MIN, pages: 12.6, cards: 3, reviews: 7 });
    expect(["minutes", "pages", "cards", "reviews"].map((m) => metricText(d, m as never))).toEqual(["1 h 30 min", "13 p.", "3 exc.", "7 rev."]);
  });

  it.each<[string, object, boolean, string]>([
    ["nothing timed", { pages: 3, cards: 2 }, true, "— · 3 p. · 2 exc."],
    ["read and listened", { activeMs: 20 * MIN, listenedMs: 5 * MIN }, true, "20 min read · 5 min listened"],
    ["listened only", { listenedMs: 5 * MIN }, true, "5 min listened"],
    ["pages left out for a day", { activeMs: MIN, pages: 9 }, false, "1 min read"],
  ])("book line: %s", (_name, fields, withPages, text) => {
    expect(bookLine({ documentId: null, title: "B", activeMs: 0, listenedMs: 0, pages: 0, cards: 0, ...fields }, withPages)).toBe(text);
  });
});

describe("figures at the limits the backend answers with", () => {
  // A day's or a book's sums as the backend holds them: the largest 64-bit
  // integer (read here as 2^63) and the largest double; negative ones come
  // from rows restored from old backups.
  const LONGEST = 2 ** 63;
  const MOST = Number.MAX_VALUE;
  const LARGEST = Number.MAX_SAFE_INTEGER;
  const FOREVER = "2501999792 h 59 min"; // LARGEST milliseconds

  it.each<[string, () => string, string]>([
    ["a held duration", () => durationText(LONGEST), FOREVER],
    ["a negative duration", () => durationText(-60 * MIN), "0 min"],
    ["a held page sum", () => metricText(day(1, { pages: MOST }), "pages"), "9007199254740991 p."],
    ["negative pages", () => metricText(day(1, { pages: -3 }), "pages"), "0 p."],
    [
      "a book held at every figure",
      () => bookLine({ documentId: "d", title: "B", activeMs: LONGEST, listenedMs: LONGEST, pages: MOST, cards: 2 }, true),
      `${FOREVER} read · ${FOREVER} listened · 9007199254740991 p. · 2 exc.`,
    ],
  ])("%s", (_name, text, expected) => {
    expect(text()).toBe(expected);
  });

  it.each<[string, Partial<ActivityDay>[], Partial<ReturnType<typeof totalsOf>>]>([
    ["two held page sums do not add up to Infinity", [{ pages: MOST }, { pages: MOST }], { pages: LARGEST }],
    ["a year of held reading time stops at the largest figure", Array(365).fill({ activeMs: LONGEST, listenedMs: LONGEST }), { activeMs: LARGEST, listenedMs: LARGEST, activeDays: 365 }],
    ["a negative day takes nothing off the others", [{ pages: -5, activeMs: -MIN }, { pages: 3, activeMs: MIN }], { pages: 3, activeMs: MIN, activeDays: 1 }],
  ])("totals: %s", (_name, fields, expected) => {
    expect(totalsOf(fields.map((f, i) => day(i, f)))).toMatchObject(expected);
  });

  it("a negative day's reading fills none of the goal ring", () => {
    expect(goalShare(-30 * MIN, 30)).toBe(0);
  });
});

describe("days", () => {
  it("a local day begins at 04:00", () => {
    const offset = 2 * 3_600_000 - 4 * 3_600_000; // UTC+2
    const midnightUtc = 20_000 * 86_400_000;
    expect(dayOf(midnightUtc + 1 * 3_600_000, offset)).toBe(19_999); // 03:00 local
    expect(dayOf(midnightUtc + 2 * 3_600_000, offset)).toBe(20_000); // 04:00 local
    expect(typeof dayOffsetMs()).toBe("number");
  });
});
