import { describe, expect, it } from "vitest";
import { nearestSpanIndex, type SpanBox } from "./selection_aid";

const box = (left: number, top: number, right: number, bottom: number): SpanBox => ({ left, top, right, bottom });

// Two lines of two spans each, and a short line below.
const lines = [box(60, 100, 200, 116), box(210, 100, 400, 116), box(60, 130, 250, 146), box(260, 130, 300, 146), box(60, 160, 90, 176)];

describe("the span nearest to a press on the empty part of a text layer", () => {
  it.each([
    ["in the left margin of the first line", { x: 10, y: 108 }, 0],
    ["past the end of the first line", { x: 600, y: 108 }, 1],
    ["in the gap between two spans of a line, nearer the second", { x: 207, y: 108 }, 1],
    ["between the lines, nearer the second", { x: 100, y: 126 }, 2],
    ["vertically nearest wins over horizontally nearest", { x: 350, y: 155 }, 4],
    ["below all text", { x: 280, y: 500 }, 4],
    ["above all text, far right", { x: 700, y: 0 }, 1],
  ])("%s", (_why, point, expected) => {
    expect(nearestSpanIndex(lines, point)).toBe(expected);
  });

  it("treats vertical distances within half a pixel as equal and then goes by x", () => {
    // The first box is 0.4 px nearer vertically but far away horizontally.
    const boxes = [box(0, 100, 10, 110), box(300, 100.4, 320, 110.4)];
    expect(nearestSpanIndex(boxes, { x: 310, y: 90 })).toBe(1);
    // At 0.6 px the vertical distance decides.
    expect(nearestSpanIndex([box(0, 100, 10, 110), box(300, 100.6, 320, 110.6)], { x: 310, y: 90 })).toBe(0);
  });

  it("answers -1 for a layer without text", () => {
    expect(nearestSpanIndex([], { x: 1, y: 1 })).toBe(-1);
  });
});
