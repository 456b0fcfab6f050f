import { interpolateZoom } from "d3-interpolate";
import { describe, expect, it } from "vitest";
import { flightPath, smoothPathLeastZoom } from "./flight_path";
import type { Viewport } from "./drag_rules";

const PANE = { width: 1280, height: 800 };

/** The least zoom of the path the flow itself flies (d3's interpolator, as
 * d3-zoom drives it: the view's centre in canvas units and its larger side),
 * sampled finely. */
function sampledLeastZoom(from: Viewport, to: Viewport): number {
  const side = Math.max(PANE.width, PANE.height);
  const view = (v: Viewport): [number, number, number] => [(PANE.width / 2 - v.x) / v.zoom, (PANE.height / 2 - v.y) / v.zoom, side / v.zoom];
  const path = interpolateZoom(view(from), view(to));
  let least = Infinity;
  for (let i = 0; i <= 4000; i++) least = Math.min(least, side / path(i / 4000)[2]);
  return least;
}

const ORIGIN: Viewport = { x: 0, y: 0, zoom: 1 };

describe("the camera's flight between two views", () => {
  it.each<[string, Viewport, Viewport, "smooth" | "linear"]>([
    ["a fit of a small map from the first frame's view", ORIGIN, { x: 180, y: 90, zoom: 0.9 }, "smooth"],
    ["a zoom in place", { x: 100, y: 50, zoom: 1 }, { x: -540, y: -350, zoom: 2 }, "smooth"],
    ["a pan of a few screens", { x: 0, y: 0, zoom: 1 }, { x: 0, y: -4000, zoom: 1 }, "smooth"],
    ["a pan across a tall map at the fit's zoom", ORIGIN, { x: 39.4, y: -345875, zoom: 0.65 }, "linear"],
    ["the way back at the smallest zoom", { x: 39.4, y: -106000, zoom: 0.2 }, ORIGIN, "linear"],
    ["sideways, far, zooming in", ORIGIN, { x: -90000, y: 0, zoom: 1.5 }, "linear"],
  ])("%s", (_name, from, to, path) => {
    const least = smoothPathLeastZoom(from, to, PANE);
    expect(least).toBeCloseTo(sampledLeastZoom(from, to), 3);
    const ratio = least / sampledLeastZoom(from, to);
    expect(ratio).toBeGreaterThan(0.99);
    expect(ratio).toBeLessThan(1.01);
    expect(flightPath(from, to, PANE)).toBe(path);
  });
});
