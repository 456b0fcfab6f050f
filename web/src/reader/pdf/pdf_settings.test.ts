import { describe, expect, it } from "vitest";
import { clampZoom, parseView, parseZoom } from "./pdf_settings";
import { displayedSize, pageBox } from "./page_layout";

describe("stored PDF view", () => {
  it.each([
    [null, 1],
    ["1.5", 1.5],
    ["4.3", 1],
    ["0.4", 1],
    ["abc", 1],
    ["", 1],
  ])("zoom %j reads as %d", (text, zoom) => expect(parseZoom(text)).toBe(zoom));

  it("clamps written zooms", () => {
    expect([clampZoom(9), clampZoom(0.1), clampZoom(NaN)]).toEqual([4, 0.5, 1]);
  });

  it.each([
    [null, { fit: "width", rotation: 0 }],
    ['{"fit":"page","rotation":90}', { fit: "page", rotation: 90 }],
    ['{"fit":"both","rotation":45}', { fit: "width", rotation: 0 }],
    ["not json", { fit: "width", rotation: 0 }],
  ])("view %j", (text, view) => expect(parseView(text)).toEqual(view));
});

describe("page boxes", () => {
  const container = { width: 1048, height: 864 };
  it("a landscape plate among portrait pages keeps its own proportions", () => {
    const portrait = pageBox({ width: 612, height: 792 }, container, "width", 1);
    const landscape = pageBox({ width: 792, height: 612 }, container, "width", 1);
    expect(portrait).toEqual({ width: 1000, height: 1294 });
    expect(landscape).toEqual({ width: 1000, height: 773 });
  });

  it("fit page fits the height too; zoom scales the result", () => {
    expect(pageBox({ width: 600, height: 800 }, container, "page", 1)).toEqual({ width: 600, height: 800 });
    expect(pageBox({ width: 600, height: 800 }, container, "page", 2).width).toBe(1200);
  });

  it("a quarter turn swaps the page's sides", () => {
    expect(displayedSize({ width: 600, height: 800 }, 90)).toEqual({ width: 800, height: 600 });
    expect(displayedSize({ width: 600, height: 800 }, 180)).toEqual({ width: 600, height: 800 });
  });
});
