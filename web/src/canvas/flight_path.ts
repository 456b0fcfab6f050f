// How the camera travels from one view to another. The flow's smooth path
// (the zoom-out-and-in of van Wijk and Nuij) backs off in proportion to the
// distance: across a map of thousands of cards it passes through zooms far
// below any the map can rest at, where most of the map is in view at once
// and the flow mounts every card in it for a frame (seconds, at 10,000
// cards). Such a flight goes straight instead, a pan with the zoom changing
// evenly; every flight that stays within the map's zoom range keeps the
// smooth path.
import type { Viewport } from "./drag_rules";
import { MIN_ZOOM } from "./viewport";

export type FlightPath = "smooth" | "linear";

/** The curvature of the flow's smooth path (d3's default). */
const RHO = Math.SQRT2;

/** The smallest zoom the smooth path from `from` to `to` passes through, in
 * a pane of this size: the path moves the view's centre and its size (the
 * larger side of the pane in canvas units) together, and the size peaks
 * where the path's hyperbolic term turns. */
export function smoothPathLeastZoom(from: Viewport, to: Viewport, pane: { width: number; height: number }): number {
  const side = Math.max(pane.width, pane.height);
  const w0 = side / from.zoom;
  const w1 = side / to.zoom;
  const dx = (pane.width / 2 - to.x) / to.zoom - (pane.width / 2 - from.x) / from.zoom;
  const dy = (pane.height / 2 - to.y) / to.zoom - (pane.height / 2 - from.y) / from.zoom;
  const d1 = Math.hypot(dx, dy);
  if (d1 < 1e-6) return Math.min(from.zoom, to.zoom);
  const b0 = (w1 * w1 - w0 * w0 + RHO ** 4 * d1 * d1) / (2 * w0 * RHO ** 2 * d1);
  const b1 = (w1 * w1 - w0 * w0 - RHO ** 4 * d1 * d1) / (2 * w1 * RHO ** 2 * d1);
  const r0 = Math.log(Math.sqrt(b0 * b0 + 1) - b0);
  const r1 = Math.log(Math.sqrt(b1 * b1 + 1) - b1);
  // The size is w0·cosh(r0)/cosh(r) for r running from r0 to r1: largest at
  // r = 0 when the path crosses it, else at an end.
  const widest = r0 <= 0 && r1 >= 0 ? w0 * Math.cosh(r0) : Math.max(w0, w1);
  return side / widest;
}

/** The path a camera move from `from` to `to` takes. */
export function flightPath(from: Viewport, to: Viewport, pane: { width: number; height: number }): FlightPath {
  return smoothPathLeastZoom(from, to, pane) < MIN_ZOOM ? "linear" : "smooth";
}
