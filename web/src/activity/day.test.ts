import { describe, expect, it } from "vitest";
import { longDate, monthName, shortDate } from "./day";

// 1 March 2024 and 31 December 2023 as day numbers (read in UTC).
const MARCH_1 = Date.UTC(2024, 2, 1) / 86_400_000;
const NEW_YEARS_EVE = Date.UTC(2023, 11, 31) / 86_400_000;

const LABELS = { long: longDate, short: shortDate, month: monthName };

describe("day labels", () => {
  // In this order the locales alternate, so a label made with another
  // locale's formatter, or another style's, shows here.
  it.each<[keyof typeof LABELS, number, string, string]>([
    ["long", MARCH_1, "en-GB", "Fri, 1 March 2024"],
    ["long", MARCH_1, "de-DE", "Fr., 1. März 2024"],
    ["short", MARCH_1, "en-GB", "1 Mar"],
    ["long", NEW_YEARS_EVE, "en-US", "Sun, December 31, 2023"],
    ["short", NEW_YEARS_EVE, "en-US", "Dec 31"],
    ["short", MARCH_1, "de-DE", "1. März"],
    ["month", NEW_YEARS_EVE, "en-GB", "Dec"],
    ["month", MARCH_1, "de-DE", "Mär"],
    ["long", NEW_YEARS_EVE, "en-GB", "Sun, 31 December 2023"],
  ])("the %s date of day %i in %s reads %s", (style, day, locale, text) => {
    expect(LABELS[style](day, locale)).toBe(text);
  });

  it("follows the page's own locale when none is given", () => {
    expect(longDate(MARCH_1)).toBe(new Date(Date.UTC(2024, 2, 1)).toLocaleDateString(undefined, { weekday: "short", day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }));
  });
});
