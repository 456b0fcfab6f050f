import { describe, expect, it } from "vitest";
import type { Rect } from "../geometry";
import { rectRegion, resizeRect, type ResizeDirection } from "./region";

const box = { width: 500, height: 1000 };
const start: Rect = { x: 0.2, y: 0.2, w: 0.4, h: 0.2 };
const round = (r: Rect | null) => r && Object.fromEntries(Object.entries(r).map(([k, v]) => [k, Math.round(v * 1e6) / 1e6]));

describe("resizing a drawn rectangle by one of its handles", () => {
  it.each<[string, ResizeDirection, number, number, Rect | null]>([
    ["a corner moves two edges", "se", 50, 100, { x: 0.2, y: 0.2, w: 0.5, h: 0.3 }],
    ["the opposite corner", "nw", -50, -100, { x: 0.1, y: 0.1, w: 0.5, h: 0.3 }],
    ["a side handle ignores the other axis", "e", 50, 300, { x: 0.2, y: 0.2, w: 0.5, h: 0.2 }],
    ["the top handle ignores x", "n", 40, 100, { x: 0.2, y: 0.3, w: 0.4, h: 0.1 }],
    ["kept on the page", "sw", -400, 900, { x: 0, y: 0.2, w: 0.6, h: 0.8 }],
    ["dragged past the opposite edge it turns over", "w", 300, 0, { x: 0.6, y: 0.2, w: 0.2, h: 0.2 }],
    ["ending under 8 pixels wide keeps nothing", "e", -196, 0, null],
    ["ending under 8 pixels high keeps nothing", "s", 0, -195, null],
    ["8 pixels exactly is enough", "e", -192, 0, { x: 0.2, y: 0.2, w: 0.016, h: 0.2 }],
  ])("%s", (_why, direction, dx, dy, expected) => {
    expect(round(resizeRect(start, direction, dx, dy, box))).toEqual(expected);
  });
});

describe("a rectangle drag", () => {
  const page = { left: 100, top: 50, right: 600, bottom: 1050, width: 500, height: 1000 } as DOMRect;
  it.each([
    ["clipped to the page", { x: 50, y: 40 }, { x: 350, y: 250 }, { x: 0, y: 0, w: 0.5, h: 0.2 }],
    ["drawn from bottom right to top left", { x: 350, y: 250 }, { x: 100, y: 50 }, { x: 0, y: 0, w: 0.5, h: 0.2 }],
    ["too thin", { x: 150, y: 100 }, { x: 157, y: 400 }, null],
  ])("%s", (_why, a, b, expected) => {
    expect(round(rectRegion(a, b, page))).toEqual(expected);
  });
});
