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
