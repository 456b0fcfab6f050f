import { describe, expect, it } from "vitest";
import { DAY_MS, dayOf, dayOffsetMs } from "./activity_day";

function withOffset(minutesEastOfUtc: number): Date {
  const date = new Date(0);
  // getTimezoneOffset is west-positive.
  date.getTimezoneOffset = () => -minutesEastOfUtc;
  return date;
}

describe("day convention", () => {
  it.each([
    [120, 7_200_000 - 14_400_000],
    [0, -14_400_000],
    [-300, -18_000_000 - 14_400_000],
  ])("at UTC%+d minutes the offset is %d", (minutes, expected) => {
    expect(dayOffsetMs(withOffset(minutes))).toBe(expected);
  });

  it("a day begins at 04:00 local time", () => {
    const offset = dayOffsetMs(withOffset(120)); // UTC+2
    const midnightLocal = 20 * DAY_MS - 2 * 3_600_000; // 00:00 at UTC+2
    expect(dayOf(midnightLocal + 3 * 3_600_000, offset)).toBe(19);
    expect(dayOf(midnightLocal + 4 * 3_600_000, offset)).toBe(20);
  });
});
