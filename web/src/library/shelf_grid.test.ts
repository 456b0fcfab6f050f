import { describe, expect, it } from "vitest";
import { columnCount, columnWidth, rowCount, rowItems, rowsToMount } from "./shelf_grid";

describe("columnCount", () => {
  // 168 px columns 24 px apart, as the documents shelf at a 16 px rem.
  const cases: [string, number, number][] = [
    ["exactly one column", 168, 1],
    ["just short of two", 359, 1],
    ["exactly two with their gap", 360, 2],
    ["the benchmark window's shelf", 1324, 7],
    ["a width not measured yet", 0, 1],
    ["narrower than one column", 100, 1],
  ];
  it.each(cases)("%s", (_name, width, columns) => {
    expect(columnCount(width, 168, 24)).toBe(columns);
  });
});

describe("columnWidth", () => {
  const cases: [string, number, number, number, number | undefined, number][] = [
    ["shared out between gaps", 360, 2, 24, undefined, 168],
    ["capped by a fixed track", 1000, 3, 16, 280, 280],
    ["never negative", 10, 3, 24, undefined, 0],
  ];
  it.each(cases)("%s", (_name, width, columns, gap, max, expected) => {
    expect(columnWidth(width, columns, gap, max)).toBe(expected);
  });
});

describe("rows", () => {
  const items = ["a", "b", "c", "d", "e", "f", "g"];
  it("splits items into full rows and a short last one", () => {
    expect(rowCount(items.length, 3)).toBe(3);
    expect([0, 1, 2].map((row) => rowItems(items, row, 3))).toEqual([["a", "b", "c"], ["d", "e", "f"], ["g"]]);
    expect(rowCount(0, 3)).toBe(0);
  });

  const cases: [string, number[], number | null, number, number[]][] = [
    ["nothing kept", [3, 4, 5], null, 10, [3, 4, 5]],
    ["a kept row already visible", [3, 4, 5], 4, 10, [3, 4, 5]],
    ["a kept row above", [3, 4, 5], 0, 10, [0, 3, 4, 5]],
    ["a kept row below", [3, 4, 5], 9, 10, [3, 4, 5, 9]],
    ["a kept row a filter removed", [0, 1], 7, 2, [0, 1]],
  ];
  it.each(cases)("rowsToMount: %s", (_name, visible, kept, rows, expected) => {
    expect(rowsToMount(visible, kept, rows)).toEqual(expected);
  });
});
