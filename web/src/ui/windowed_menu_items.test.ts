import { describe, expect, it } from "vitest";
import { withEnds, withEndsAndFocus } from "./windowed_menu_items";

const range = (startIndex: number, endIndex: number, count: number) => ({ startIndex, endIndex, count, overscan: 2 });

describe("withEnds", () => {
  it.each([
    ["the window in the middle", range(10, 12, 100), [0, 8, 9, 10, 11, 12, 13, 14, 99]],
    ["the window at the top", range(0, 3, 100), [0, 1, 2, 3, 4, 5, 99]],
    ["the window at the bottom", range(96, 99, 100), [0, 94, 95, 96, 97, 98, 99]],
    ["a list shorter than the window", range(0, 2, 3), [0, 1, 2]],
    ["one row", range(0, 0, 1), [0]],
    ["no rows", range(0, -1, 0), []],
  ])("%s: the window's rows with both ends, each once, in order", (_, given, rows) => {
    expect(withEnds(given)).toEqual(rows);
  });
});

describe("withEndsAndFocus", () => {
  it.each([
    ["a focused row far above the window", range(50, 52, 100), 20, [0, 20, 48, 49, 50, 51, 52, 53, 54, 99]],
    ["a focused row far below the window", range(10, 12, 100), 60, [0, 8, 9, 10, 11, 12, 13, 14, 60, 99]],
    ["a focused row inside the window", range(10, 12, 100), 11, [0, 8, 9, 10, 11, 12, 13, 14, 99]],
    ["no focused row", range(10, 12, 100), null, [0, 8, 9, 10, 11, 12, 13, 14, 99]],
    ["a focused row the list no longer has", range(0, 2, 3), 7, [0, 1, 2]],
  ])("%s: the window's rows, both ends and the focused row, each once, in order", (_, given, kept, rows) => {
    expect(withEndsAndFocus(given, kept)).toEqual(rows);
  });
});
