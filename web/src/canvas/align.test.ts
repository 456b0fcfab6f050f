import { describe, expect, it } from "vitest";
import { alignBoxes, type AlignAction, type Box } from "./align";

const box = (id: string, x: number, y: number, parent: string | null = null, width = 100, height = 50): Box => ({ id, parent, x, y, width, height });

describe("align and distribute", () => {
  const boxes = [box("a", 0, 0), box("b", 40, 100, null, 200), box("c", 300, 37)];
  it.each<[AlignAction, Record<string, [number, number]>]>([
    ["left", { b: [0, 100], c: [0, 37] }],
    ["right", { a: [300, 0], b: [200, 100] }],
    ["centre-x", { a: [150, 0], b: [100, 100], c: [150, 37] }],
    ["top", { b: [40, 0], c: [300, 0] }],
    ["bottom", { a: [0, 100], c: [300, 100] }],
    ["centre-y", { a: [0, 50], b: [40, 50], c: [300, 50] }],
    ["distribute-x", { b: [100, 100] }],
    ["distribute-y", { c: [300, 50] }],
  ])("%s", (action, expected) => {
    const moved = Object.fromEntries(alignBoxes(boxes, action).map((m) => [m.id, [m.to.x, m.to.y]]));
    expect(moved).toEqual(expected);
  });

  it("aligns within each frame separately and leaves cards that are already in line", () => {
    const moved = alignBoxes([box("a", 10, 0, "f"), box("b", 30, 90, "f"), box("c", 500, 0), box("d", 500.4, 60)], "left");
    expect(moved.map((m) => [m.id, m.to])).toEqual([["b", { x: 10, y: 90 }]]);
  });

  it("rounds to whole units and needs three cards to space out", () => {
    expect(alignBoxes([box("a", 0, 0), box("b", 33.3, 0)], "distribute-x")).toEqual([]);
    expect(alignBoxes([box("a", 0.2, 0), box("b", 33.3, 0)], "left").map((m) => m.to)).toEqual([{ x: 0, y: 0 }]);
  });
});
