import { describe, expect, it } from "vitest";
import { inverseRotation, mergeRectsPerLine, rotatePoint, rotateRect, toBoxFractions, type Rect, type Rotation } from "./geometry";
import { insidePolygon, mostlyInsidePolygon, simplifyPath } from "./lasso";

const close = (r: Rect) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, Math.round(v * 1e6) / 1e6]));

describe("mergeRectsPerLine", () => {
  it("joins the pieces of one line and keeps lines apart", () => {
    const merged = mergeRectsPerLine([
      { x: 0.5, y: 0.1, w: 0.2, h: 0.02 },
      { x: 0.1, y: 0.3, w: 0.4, h: 0.02 },
      { x: 0.1, y: 0.105, w: 0.3, h: 0.02 },
    ]);
    expect(merged.map(close)).toEqual([
      { x: 0.1, y: 0.1, w: 0.6, h: 0.025 },
      { x: 0.1, y: 0.3, w: 0.4, h: 0.02 },
    ]);
  });

  it("keeps rectangles that overlap by half the smaller height or less apart", () => {
    expect(mergeRectsPerLine([{ x: 0, y: 0, w: 1, h: 0.02 }, { x: 0, y: 0.01, w: 1, h: 0.02 }])).toHaveLength(2);
  });
});

describe("rotation", () => {
  const rect = { x: 0.1, y: 0.2, w: 0.3, h: 0.1 };
  it.each([
    [90, { x: 0.7, y: 0.1, w: 0.1, h: 0.3 }],
    [180, { x: 0.6, y: 0.7, w: 0.3, h: 0.1 }],
    [270, { x: 0.2, y: 0.6, w: 0.1, h: 0.3 }],
  ] as [Rotation, Rect][])("by %d", (r, expected) => {
    expect(close(rotateRect(rect, r))).toEqual(expected);
    expect(close(rotateRect(rotateRect(rect, r), inverseRotation(r)))).toEqual(rect);
  });

  it("a rectangle at the displayed top right of a page turned by 90° is stored at the unrotated top left", () => {
    const displayed = { x: 0.8, y: 0, w: 0.2, h: 0.1 };
    const stored = rotateRect(displayed, inverseRotation(90));
    expect(close(stored)).toEqual({ x: 0, y: 0, w: 0.1, h: 0.2 });
    expect(close(rotateRect(stored, 90))).toEqual(displayed);
  });

  it("points turn like rectangles", () => {
    for (const r of [90, 180, 270] as Rotation[]) {
      const p = rotatePoint({ x: 0.25, y: 0.1 }, r);
      expect(rotatePoint(p, inverseRotation(r)).x).toBeCloseTo(0.25);
    }
  });

  it("clips a client rectangle to the page box", () => {
    const box = { left: 100, top: 100, width: 200, height: 400 };
    expect(toBoxFractions({ left: 50, top: 150, right: 200, bottom: 190 }, box)).toEqual({ x: 0, y: 0.125, w: 0.5, h: 0.1 });
    expect(toBoxFractions({ left: 0, top: 0, right: 50, bottom: 50 }, box)).toBeNull();
  });
});

describe("lasso", () => {
  it("drops points that lie within the tolerance of the chord", () => {
    const path = [
      { x: 0, y: 0 },
      { x: 0.25, y: 0.001 },
      { x: 0.5, y: 0 },
      { x: 0.5, y: 0.5 },
      { x: 0.25, y: 0.5015 },
      { x: 0, y: 0.5 },
    ];
    expect(simplifyPath(path, 0.002)).toEqual([path[0], path[2], path[3], path[5]]);
    expect(simplifyPath(path.slice(0, 2))).toHaveLength(2);
  });

  it("tests points and text spans against the polygon", () => {
    const triangle = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }];
    expect(insidePolygon({ x: 0.2, y: 0.2 }, triangle)).toBe(true);
    expect(insidePolygon({ x: 0.8, y: 0.8 }, triangle)).toBe(false);
    expect(mostlyInsidePolygon({ x: 0.05, y: 0.05, w: 0.3, h: 0.05 }, triangle)).toBe(true);
    expect(mostlyInsidePolygon({ x: 0.6, y: 0.6, w: 0.3, h: 0.05 }, triangle)).toBe(false);
  });
});
