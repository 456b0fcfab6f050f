import { describe, expect, it } from "vitest";
import { cleanLinkLabel, linkLabelStep } from "./titles";
import { parseViewport, viewportShowsContent } from "./viewport";

describe("stored viewport acceptance", () => {
  const pane = { width: 1000, height: 800 };
  const bounds = { x: 0, y: 0, width: 2000, height: 1000 };
  it.each([
    ["the content fills the pane", { x: 0, y: 0, zoom: 1 }, bounds, true],
    ["far away", { x: 5000, y: 5000, zoom: 1 }, bounds, false],
    // Box on screen 2000×1000 = 2e6; overlap 100×800 = 8e4: 4 % of the box, 10 % of the pane.
    ["a sliver of a large box", { x: 900, y: 0, zoom: 1 }, bounds, false],
    // Overlap 150×800 = 1.2e5: 15 % of the pane.
    ["15 % of the pane is enough", { x: 850, y: 0, zoom: 1 }, bounds, true],
    // A small box mostly on screen: 10 % of its area suffices.
    ["most of a small box", { x: 990, y: 0, zoom: 1 }, { x: 0, y: 0, width: 100, height: 100 }, true],
    ["an empty box counts as enough", { x: 99999, y: 0, zoom: 1 }, { x: 0, y: 0, width: 0, height: 0 }, true],
  ])("%s", (_why, viewport, box, expected) => {
    expect(viewportShowsContent(viewport, box, pane)).toBe(expected);
  });

  it.each([
    ['{"x":1,"y":2,"zoom":0.5}', { x: 1, y: 2, zoom: 0.5 }],
    ['{"x":1,"y":2}', null],
    ['{"x":"1","y":2,"zoom":1}', null],
    ['{"x":1e999,"y":2,"zoom":1}', null],
    ["not json", null],
    ["null", null],
    [null, null],
  ])("parses %s", (text, expected) => {
    expect(parseViewport(text)).toEqual(expected);
  });
});

describe("link labels", () => {
  it.each([
    [null, "  supports  ", "Add link label", "supports"],
    ["supports", "supports   strongly", "Edit link label", "supports strongly"],
    ["supports", "   ", "Clear link label", null],
    ["supports", "  supports ", null, null],
    [null, "", null, null],
  ])("label %j renamed to %j", (old, typed, label, next) => {
    const step = linkLabelStep(old, typed);
    expect(step?.label ?? null).toBe(label);
    if (step) expect(step.next).toBe(next);
  });

  it("collapses tabs and newlines in labels", () => {
    expect(cleanLinkLabel("a\t\tb\nc")).toBe("a b c");
  });
});
