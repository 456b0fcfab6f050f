import { describe, expect, it } from "vitest";
import type { Edge } from "@xyflow/react";
import type { CanvasModel, CanvasNode } from "./canvas_model";
import { contains, edgeBoxes, edgesInRegion, regionAround, viewOf } from "./edges_in_view";

const CARD = { width: 100, height: 50 };
const at = (x: number, y: number) => ({ x, y });
const edge = (source: string, target: string): Edge => ({ id: source + ">" + target, source, target });

// Cards at fixed places; "frame" is a group frame 1,000 wide.
const places = new Map([
  ["a", at(0, 0)],
  ["b", at(0, 200)],
  ["far1", at(5000, 5000)],
  ["far2", at(5000, 5200)],
  ["left", at(-3000, 100)],
  ["right", at(3000, 100)],
  ["frame", at(-1150, 0)],
]);
const edges = [edge("a", "b"), edge("far1", "far2"), edge("left", "right"), edge("frame", "left"), edge("far1", "ghost")];
const model = {
  nodes: [{ id: "frame", type: "frame", position: at(-1150, 0), width: 1000, height: 400, data: {} } as unknown as CanvasNode],
  edges,
  absolute: places,
} as unknown as CanvasModel;
const region = { x: -200, y: -100, width: 600, height: 500 };

describe("edges in a region", () => {
  it.each([
    ["both ends inside", "a>b", true],
    ["both ends far away", "far1>far2", false],
    ["ends on either side, the line across it", "left>right", true],
    ["a frame end, measured at the frame's own width", "frame>left", true],
    ["an end with no place", "far1>ghost", true],
  ])("%s", (_what, id, kept) => {
    const shown = edgesInRegion(edgeBoxes(model, CARD), region, new Set()).map((e) => e.id);
    expect(shown.includes(id)).toBe(kept);
  });

  it("keeps every edge of a kept card, and hands back the list itself when all are in", () => {
    const boxes = edgeBoxes(model, CARD);
    expect(edgesInRegion(boxes, region, new Set(["far2"])).map((e) => e.id)).toContain("far1>far2");
    expect(edgesInRegion(boxes, { x: -1e6, y: -1e6, width: 2e6, height: 2e6 }, new Set())).toBe(edges);
  });

  it("chooses a region of three views a side around the view, left only when the view leaves it", () => {
    const view = viewOf([-100, -50, 0.5], 800, 600);
    expect(view).toEqual({ x: 200, y: 100, width: 1600, height: 1200 });
    const around = regionAround(view);
    expect(around).toEqual({ x: -1400, y: -1100, width: 4800, height: 3600 });
    expect(contains(around, viewOf([-100 + 500, -50, 0.5], 800, 600))).toBe(true);
    expect(contains(around, viewOf([-100 + 1500, -50, 0.5], 800, 600))).toBe(false);
    expect(contains(around, viewOf([-100, -50, 0.1], 800, 600))).toBe(false);
  });
});
