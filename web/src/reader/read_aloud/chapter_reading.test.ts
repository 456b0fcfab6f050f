import { describe, expect, it } from "vitest";
import { chapterAround, chapterReading } from "./chapter_reading";

const chapters = [
  { heading: "One", pageStart: 1, pageEnd: 4 },
  { heading: "Two", pageStart: 5, pageEnd: 9 },
  { heading: "Two, part b", pageStart: 7, pageEnd: 8 },
  { heading: "Four", pageStart: 12, pageEnd: 14 },
];

describe("chapterAround", () => {
  it.each([
    [1, "One"],
    [4, "One"],
    [5, "Two"],
    [7, "Two, part b"],
    [9, "Two"],
    [10, null],
    [14, "Four"],
    [15, null],
  ])("unit %i lies in %s", (unit, heading) => {
    expect(chapterAround(chapters, unit)?.heading ?? null).toBe(heading);
  });

  it("takes a chapter whose stored end lies before its start as its first unit alone", () => {
    expect(chapterAround([{ pageStart: 3, pageEnd: 2 }], 3)).toEqual({ pageStart: 3, pageEnd: 2 });
    expect(chapterAround([], 1)).toBeNull();
  });
});

describe("chapterReading", () => {
  it.each([
    [{ title: "A", startPage: 5, endPage: 9 }, { unit: 5, endUnit: 9 }],
    [{ title: "A", startPage: 5, endPage: 5 }, { unit: 5, endUnit: 5 }],
    [{ title: "A", startPage: 5, endPage: 3 }, { unit: 5, endUnit: 5 }],
    [{ title: "A", startPage: 0, endPage: 2 }, { unit: 1, endUnit: 2 }],
    [{ title: "A", startPage: 4, endPage: null }, { unit: 4 }],
  ])("reads %o with %o", (chapter, options) => {
    expect(chapterReading(chapter)).toEqual(options);
  });
});
