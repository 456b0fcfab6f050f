// The canvas camera: checking a stored viewport before it is used, and
// the per-notebook values kept in local storage (camera, density, outline).
import type { CanvasDensity } from "../ipc/records";
import { DEFAULT_DENSITY, isDensity } from "./density";
import type { Viewport } from "./drag_rules";
import { STORAGE_KEYS } from "../lib/storage_keys";

export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 2;

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Area shared by two rectangles. */
function overlap(a: Rect, b: Rect): number {
  const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

/** Whether a stored viewport shows enough of the content to be used: the
 * nodes' bounding box on screen must overlap the pane by at least 10 % of
 * the box's screen area or 15 % of the pane's. A box or pane of zero size
 * counts as enough. */
export function viewportShowsContent(viewport: Viewport, bounds: Rect, pane: { width: number; height: number }): boolean {
  const screen: Rect = {
    x: bounds.x * viewport.zoom + viewport.x,
    y: bounds.y * viewport.zoom + viewport.y,
    width: bounds.width * viewport.zoom,
    height: bounds.height * viewport.zoom,
  };
  const boxArea = screen.width * screen.height;
  const paneArea = pane.width * pane.height;
  if (boxArea <= 0 || paneArea <= 0) return true;
  const shared = overlap(screen, { x: 0, y: 0, width: pane.width, height: pane.height });
  return shared >= 0.1 * boxArea || shared >= 0.15 * paneArea;
}

/** The room left around the cards by a fit: 0.25 of their box in React
 * Flow's older terms (the box and its room span 1.25 times the box), which
 * is a tenth of the pane on each side. The flow now reads a plain number
 * as pixels, so 0.25 left no room at all. */
export const FIT_ROOM = 0.1;

/** The viewport that fits `bounds` into the pane with the fit's room,
 * the zoom held within `minZoom`..`maxZoom`, centred. Where the zoom is
 * held at its least and the box is still wider than the room inside the
 * pane but not taller (a grid of loose cards in a narrow pane), the box's
 * left edge is shown at the room's edge instead of its middle at the
 * pane's: its first column is drawn whole rather than every edge cutting
 * cards. A box too tall as well stays centred: the left of a large tree
 * holds only the roots, far apart, and would show an empty view. */
export function fitViewport(bounds: Rect, pane: { width: number; height: number }, minZoom: number, maxZoom: number): Viewport {
  const roomX = Math.floor(pane.width * FIT_ROOM);
  const roomY = Math.floor(pane.height * FIT_ROOM);
  const innerW = pane.width - 2 * roomX;
  const innerH = pane.height - 2 * roomY;
  const fits = Math.min(bounds.width > 0 ? innerW / bounds.width : Infinity, bounds.height > 0 ? innerH / bounds.height : Infinity);
  const zoom = Math.min(maxZoom, Math.max(minZoom, Number.isFinite(fits) ? fits : maxZoom));
  const centred = (start: number, size: number, paneSize: number) => paneSize / 2 - (start + size / 2) * zoom;
  return {
    x: bounds.width * zoom > innerW && bounds.height * zoom <= innerH ? roomX - bounds.x * zoom : centred(bounds.x, bounds.width, pane.width),
    y: centred(bounds.y, bounds.height, pane.height),
    zoom,
  };
}

/** The box around `rects`, or null for none. */
export function boundsOf(rects: Iterable<Rect>): Rect | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const r of rects) {
    left = Math.min(left, r.x);
    top = Math.min(top, r.y);
    right = Math.max(right, r.x + r.width);
    bottom = Math.max(bottom, r.y + r.height);
  }
  return left === Infinity ? null : { x: left, y: top, width: right - left, height: bottom - top };
}

/** Whether the fit of `bounds` shows all of it (its zoom was not held at
 * `minZoom` with the box still larger than the room inside the pane). */
export function fitShowsAll(bounds: Rect, pane: { width: number; height: number }, minZoom: number, maxZoom: number): boolean {
  const { zoom } = fitViewport(bounds, pane, minZoom, maxZoom);
  const roomX = Math.floor(pane.width * FIT_ROOM);
  const roomY = Math.floor(pane.height * FIT_ROOM);
  return bounds.width * zoom <= pane.width - 2 * roomX + 0.5 && bounds.height * zoom <= pane.height - 2 * roomY + 0.5;
}

/** A stored viewport: three finite numbers, the zoom within the range. */
export function parseViewport(text: string | null): Viewport | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Record<string, unknown>;
    const { x, y, zoom } = value ?? {};
    if (![x, y, zoom].every((n) => typeof n === "number" && Number.isFinite(n))) return null;
    return { x: x as number, y: y as number, zoom: Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom as number)) };
  } catch {
    return null;
  }
}

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or refusing storage only loses the preference.
  }
}

export const canvasStore = {
  viewport: (notebookId: string) => parseViewport(read(STORAGE_KEYS.canvasViewport(notebookId))),
  saveViewport: (notebookId: string, viewport: Viewport) => write(STORAGE_KEYS.canvasViewport(notebookId), JSON.stringify(viewport)),
  density: (notebookId: string): CanvasDensity => {
    const value = read(STORAGE_KEYS.canvasDensity(notebookId));
    return isDensity(value) ? value : DEFAULT_DENSITY;
  },
  saveDensity: (notebookId: string, density: CanvasDensity) => write(STORAGE_KEYS.canvasDensity(notebookId), density),
  outlineOpen: (notebookId: string) => read(STORAGE_KEYS.canvasOutline(notebookId)) === "open",
  saveOutline: (notebookId: string, open: boolean) => write(STORAGE_KEYS.canvasOutline(notebookId), open ? "open" : "closed"),
};
