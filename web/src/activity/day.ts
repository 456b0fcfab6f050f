// The page's notion of a day for activity figures: local days that begin at
// 04:00, numbered from the Unix epoch. The backend counts with the offset
// sent in each query, so a change of daylight-saving time applies to the
// next query.
export const DAY_MS = 86_400_000;

/** The local offset from UTC (positive east) less four hours, at `now`. */
export function dayOffsetMs(now: Date = new Date()): number {
  return -now.getTimezoneOffset() * 60_000 - 4 * 3_600_000;
}

/** The day number of a time. */
export function dayOf(time: number, offsetMs: number = dayOffsetMs(new Date(time))): number {
  return Math.floor((time + offsetMs) / DAY_MS);
}

/** The calendar date of a day number, to be read in UTC. */
export function dayDate(day: number): Date {
  return new Date(day * DAY_MS);
}

export function longDate(day: number, locale?: string): string {
  return dayDate(day).toLocaleDateString(locale, { weekday: "short", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" });
}

export function shortDate(day: number, locale?: string): string {
  return dayDate(day).toLocaleDateString(locale, { day: "numeric", month: "short", timeZone: "UTC" });
}

export function monthName(day: number, locale?: string): string {
  return dayDate(day).toLocaleDateString(locale, { month: "short", timeZone: "UTC" });
}
