import { describe, expect, it } from "vitest";
import { columnCount, columnWidth, rowCount, rowsToMount, shelfLayer, type PlacedRow } from "./shelf_grid";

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
  it("counts full rows and a short last one", () => {
    expect(rowCount(7, 3)).toBe(3);
    expect(rowCount(6, 3)).toBe(2);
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

describe("shelfLayer", () => {
  // Rows 100 px high, 10 px apart: row n starts at 110 n.
  const placed = (...indexes: number[]): PlacedRow[] => indexes.map((index) => ({ index, start: index * 110, size: 100 }));
  /** Each cell as "item@row,column/track". */
  const cellsOf = (rows: PlacedRow[], items: number, columns: number) =>
    shelfLayer(rows, items, columns, 10).cells.map((c) => `${c.item}@${c.row},${c.column}/${c.track}`);

  const cases: [string, PlacedRow[], number, number, string[]][] = [
    ["full rows and a short last one", placed(0, 1, 2), 7, 3, ["0@0,0/1", "1@0,1/1", "2@0,2/1", "3@1,0/2", "4@1,1/2", "5@1,2/2", "6@2,0/3"]],
    ["rows further down hold the items after the ones above", placed(4, 5), 12, 2, ["8@4,0/1", "9@4,1/1", "10@5,0/2", "11@5,1/2"]],
    ["a kept row apart from the rest has a track between", placed(0, 3), 8, 2, ["0@0,0/1", "1@0,1/1", "6@3,0/3", "7@3,1/3"]],
    ["a row past the end of a narrowed list holds nothing", placed(0, 1), 2, 2, ["0@0,0/1", "1@0,1/1"]],
    ["one column", placed(2), 5, 1, ["2@2,0/1"]],
    ["nothing mounted", [], 5, 2, []],
  ];
  it.each(cases)("%s", (_name, rows, items, columns, expected) => {
    expect(cellsOf(rows, items, columns)).toEqual(expected);
  });

  it("starts at the first mounted row and spans the rows between with their height and gaps", () => {
    // Rows 1 and 2 are not mounted: 2 × 100 px and the 10 px gap between them.
    expect(shelfLayer(placed(0, 3), 8, 2, 10)).toMatchObject({ top: 0, tracks: ["auto", 210, "auto"] });
    expect(shelfLayer(placed(5, 6), 14, 2, 10)).toMatchObject({ top: 550, tracks: ["auto", "auto"] });
  });
});
