import { describe, expect, it } from "vitest";
import { cleanLinkLabel, linkLabelStep } from "./titles";
import { boundsOf, fitShowsAll, fitViewport, parseViewport, viewportShowsContent } from "./viewport";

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

describe("fitting the cards into the pane", () => {
  const pane = { width: 1000, height: 500 };
  // The room is a tenth of the pane on each side: 100 across, 50 down.
  it.each([
    ["a box as large as the room inside the pane, centred at zoom 1", { x: 0, y: 0, width: 800, height: 400 }, 0.55, { x: 100, y: 50, zoom: 1 }],
    ["a small box is not blown up beyond zoom 1", { x: 100, y: 100, width: 200, height: 100 }, 0.55, { x: 300, y: 100, zoom: 1 }],
    ["a wide box zooms out until it fits", { x: 0, y: 0, width: 1600, height: 200 }, 0.2, { x: 100, y: 200, zoom: 0.5 }],
    // 2,000 wide at 0.55 is 1,100: more than the 800 inside, so its left edge shows at the room's.
    ["wider than the pane at the least zoom: its left edge in view", { x: -300, y: 0, width: 2000, height: 200 }, 0.55, { x: 100 + 300 * 0.55, y: 195, zoom: 0.55 }],
    ["taller too: centred both ways", { x: 0, y: 500, width: 2000, height: 4000 }, 0.55, { x: 500 - 1000 * 0.55, y: 250 - 2500 * 0.55, zoom: 0.55 }],
  ])("%s", (_why, box, minZoom, expected) => {
    const view = fitViewport(box, pane, minZoom, 1);
    expect(view.zoom).toBeCloseTo(expected.zoom);
    expect(view.x).toBeCloseTo(expected.x);
    expect(view.y).toBeCloseTo(expected.y);
  });

  it.each([
    [{ x: 0, y: 0, width: 1400, height: 700 }, true],
    [{ x: 0, y: 0, width: 1500, height: 700 }, false],
    [{ x: 0, y: 0, width: 100, height: 1000 }, false],
  ])("tells whether the fit of %j shows all of it at zoom 0.55 or more", (box, expected) => {
    expect(fitShowsAll(box, pane, 0.55, 1)).toBe(expected);
  });

  it("the box around several", () => {
    expect(boundsOf([{ x: 10, y: 20, width: 5, height: 5 }, { x: -5, y: 0, width: 5, height: 100 }])).toEqual({ x: -5, y: 0, width: 20, height: 100 });
    expect(boundsOf([])).toBeNull();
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
