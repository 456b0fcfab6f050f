// The page's notion of a reading day, shared by the tracker that records
// reading slices and the activity screen that asks for them.
//
// The backend numbers days as floor((t + dayOffsetMs) / DAY_MS). The page
// sends its own offset from UTC minus four hours, so a "day" is a local day
// that begins at 04:00: reading past midnight still counts for the evening.

export const DAY_MS = 86_400_000;
const DAY_START_HOURS = 4;

/** The local offset from UTC (east positive) of `at`, minus four hours, in
 * milliseconds. Computed for the given date, so a change of daylight-saving
 * time applies from the next query on. */
export function dayOffsetMs(at: Date = new Date()): number {
  return -at.getTimezoneOffset() * 60_000 - DAY_START_HOURS * 3_600_000;
}

/** The day number of time `t` (milliseconds since the epoch) under `offsetMs`. */
export function dayOf(t: number, offsetMs: number = dayOffsetMs(new Date(t))): number {
  return Math.floor((t + offsetMs) / DAY_MS);
}

/** The calendar date a day number stands for: the instant d × DAY_MS read in
 * UTC (the number is already local). */
export function dayDate(day: number): Date {
  return new Date(day * DAY_MS);
}
