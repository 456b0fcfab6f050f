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

// Making a formatter is slow (toLocaleDateString makes one per call; WebKit
// takes milliseconds over each), and the year's calendar dates every one of
// its 365 days in each render, a click on a day included: one formatter per
// style and locale, made on first use.
const LONG_DATE: Intl.DateTimeFormatOptions = { weekday: "short", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" };
const SHORT_DATE: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", timeZone: "UTC" };
const MONTH_NAME: Intl.DateTimeFormatOptions = { month: "short", timeZone: "UTC" };
const formatters = new Map<Intl.DateTimeFormatOptions, Map<string | undefined, Intl.DateTimeFormat>>();

function formatDay(day: number, options: Intl.DateTimeFormatOptions, locale: string | undefined): string {
  let byLocale = formatters.get(options);
  if (!byLocale) formatters.set(options, (byLocale = new Map()));
  let format = byLocale.get(locale);
  if (!format) byLocale.set(locale, (format = new Intl.DateTimeFormat(locale, options)));
  return format.format(dayDate(day));
}

export function longDate(day: number, locale?: string): string {
  return formatDay(day, LONG_DATE, locale);
}

export function shortDate(day: number, locale?: string): string {
  return formatDay(day, SHORT_DATE, locale);
}

export function monthName(day: number, locale?: string): string {
  return formatDay(day, MONTH_NAME, locale);
}
