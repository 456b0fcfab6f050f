// The activity screen's figures, as pure functions of the backend's days:
// filling the period, totals, the goal share, the streak, heat-map levels
// and columns, the 30-day bars, and the texts of durations and metrics.
// Every figure is counted and shown through figure_numbers, so sums and
// texts stay plain, finite and not below zero whatever the backend holds.
import type { ActivityBook, ActivityDay } from "../ipc";
import { addFigures, boundedFigure, wholeText } from "./figure_numbers";

export type Metric = "minutes" | "listening" | "pages" | "cards" | "reviews";

export const METRICS: { metric: Metric; label: string; unit: string }[] = [
  { metric: "minutes", label: "Minutes read", unit: "min" },
  { metric: "listening", label: "Minutes listened", unit: "min" },
  { metric: "pages", label: "Pages", unit: "p." },
  { metric: "cards", label: "Excerpts", unit: "exc." },
  { metric: "reviews", label: "Reviews", unit: "rev." },
];

export const PERIODS = [
  { days: 30, label: "30 days" },
  { days: 90, label: "3 months" },
  { days: 365, label: "Year" },
] as const;

export function emptyDay(day: number): ActivityDay {
  return { day, activeMs: 0, listenedMs: 0, pages: 0, cards: 0, reviews: 0 };
}

/** Every day from `from` to `to`, the answer's figures where it has them. */
export function fillDays(days: readonly ActivityDay[], from: number, to: number): ActivityDay[] {
  const byDay = new Map(days.map((d) => [d.day, d]));
  const out: ActivityDay[] = [];
  for (let day = from; day <= to; day++) out.push(byDay.get(day) ?? emptyDay(day));
  return out;
}

/** Pages alone do not make a day active. */
export function isActive(d: ActivityDay): boolean {
  return d.activeMs > 0 || d.listenedMs > 0 || d.cards > 0 || d.reviews > 0;
}

export interface Totals {
  activeMs: number;
  listenedMs: number;
  pages: number;
  cards: number;
  reviews: number;
  activeDays: number;
}

export function totalsOf(days: readonly ActivityDay[]): Totals {
  const t: Totals = { activeMs: 0, listenedMs: 0, pages: 0, cards: 0, reviews: 0, activeDays: 0 };
  for (const d of days) {
    t.activeMs = addFigures(t.activeMs, d.activeMs);
    t.listenedMs = addFigures(t.listenedMs, d.listenedMs);
    t.pages = addFigures(t.pages, d.pages);
    t.cards = addFigures(t.cards, d.cards);
    t.reviews = addFigures(t.reviews, d.reviews);
    if (isActive(d)) t.activeDays++;
  }
  return t;
}

export function goalShare(todayActiveMs: number, goalMinutes: number): number {
  return goalMinutes > 0 ? Math.min(1, boundedFigure(todayActiveMs) / (goalMinutes * 60_000)) : 0;
}

/** Days in a row meeting the mark (the goal, or any reading without one),
 * counted back from today, or from yesterday while today has not met it. */
export function streakOf(days: readonly ActivityDay[], goalMinutes: number): number {
  const meets = (d: ActivityDay) => (goalMinutes > 0 ? d.activeMs >= goalMinutes * 60_000 : d.activeMs > 0);
  let i = days.length - 1;
  if (i >= 0 && !meets(days[i]!)) i--;
  let count = 0;
  while (i >= 0 && meets(days[i]!)) {
    count++;
    i--;
  }
  return count;
}

export function metricValue(d: ActivityDay, metric: Metric): number {
  switch (metric) {
    case "minutes":
      return boundedFigure(d.activeMs) / 60_000;
    case "listening":
      return boundedFigure(d.listenedMs) / 60_000;
    default:
      return boundedFigure(d[metric]);
  }
}

/** "45 min", "2 h", "1 h 5 min". */
export function durationText(ms: number): string {
  const m = Math.round(boundedFigure(ms) / 60_000);
  if (m < 60) return `${m} min`;
  const h = Math.floor(m / 60);
  const r = m % 60;
  return r === 0 ? `${h} h` : `${h} h ${r} min`;
}

export function metricText(d: ActivityDay, metric: Metric): string {
  if (metric === "minutes") return durationText(d.activeMs);
  if (metric === "listening") return durationText(d.listenedMs);
  const unit = METRICS.find((m) => m.metric === metric)!.unit;
  return `${wholeText(d[metric])} ${unit}`;
}

/** 0 to 4 by the share of the period's peak. */
export function heatLevel(value: number, peak: number): 0 | 1 | 2 | 3 | 4 {
  if (value <= 0 || peak <= 0) return 0;
  const share = value / peak;
  return share > 0.75 ? 4 : share > 0.5 ? 3 : share > 0.25 ? 2 : 1;
}

/** Weekday row, Monday 0 … Sunday 6, of a day number (read in UTC). */
export function weekdayRow(day: number): number {
  // Day 0 (1 January 1970) was a Thursday.
  return (((day + 3) % 7) + 7) % 7;
}

/** The heat map's columns: weeks of seven cells, Monday first, padded with
 * null before the first day and after the last. */
export function heatColumns<T extends { day: number }>(days: readonly T[]): (T | null)[][] {
  if (days.length === 0) return [];
  const cells: (T | null)[] = [...Array<null>(weekdayRow(days[0]!.day)).fill(null), ...days];
  while (cells.length % 7 !== 0) cells.push(null);
  const columns: (T | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) columns.push(cells.slice(i, i + 7));
  return columns;
}

export interface Bar {
  day: ActivityDay;
  value: number;
  /** Height as a percentage of the chart. */
  height: number;
}

/** The last 30 days as bars against a scale of the largest value, the goal
 * (reading minutes with a goal only) and 1. */
export function barsOf(days: readonly ActivityDay[], metric: Metric, goalMinutes: number): { bars: Bar[]; scale: number; goalLine: number | null } {
  const last = days.slice(-30);
  const values = last.map((d) => metricValue(d, metric));
  const withGoal = metric === "minutes" && goalMinutes > 0;
  const scale = Math.max(...values, withGoal ? goalMinutes : 0, 1);
  return {
    bars: last.map((day, i) => {
      const value = values[i]!;
      return { day, value, height: value > 0 ? Math.max(4, (value / scale) * 100) : 2 };
    }),
    scale,
    goalLine: withGoal ? (goalMinutes / scale) * 100 : null,
  };
}

/** A book's line in the period's sources. */
export function bookLine(book: ActivityBook, withPages: boolean): string {
  const parts: string[] = [];
  let text = "";
  if (book.activeMs > 0) text = durationText(book.activeMs) + " read";
  if (book.listenedMs > 0) text += (text ? " · " : "") + durationText(book.listenedMs) + " listened";
  if (text === "") text = "—";
  parts.push(text);
  if (withPages && book.pages > 0) parts.push(`${wholeText(book.pages)} p.`);
  if (book.cards > 0) parts.push(`${wholeText(book.cards)} exc.`);
  return parts.join(" · ");
}
