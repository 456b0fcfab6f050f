// Area and lasso excerpts: the region drawn on a page, its text, and its
// picture rendered to PNG.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { boundsOf, clampPoint, type Point, type Rect, type Rotation } from "../geometry";
import { mostlyInsidePolygon, mostlyInsideRect, simplifyPath, touchesRect } from "../lasso";

export const CAPTURE_MIN_PX = 8;
export const LASSO_STEP_PX = 2;
const SNAPSHOT_TARGET_PX = 1600;

export type CaptureMode = "rect" | "lasso";

export interface Region {
  page: number;
  /** Bounds as fractions of the displayed page box. */
  rect: Rect;
  /** Lasso only: fractions of the displayed page box. */
  polygon: Point[] | null;
  text: string;
}

/** A finished rectangle drag as fractions of the page box, or null when it
 * is smaller than 8 pixels either way. */
export function rectRegion(a: Point, b: Point, box: DOMRect): Rect | null {
  const left = Math.max(box.left, Math.min(a.x, b.x));
  const right = Math.min(box.right, Math.max(a.x, b.x));
  const top = Math.max(box.top, Math.min(a.y, b.y));
  const bottom = Math.min(box.bottom, Math.max(a.y, b.y));
  if (right - left < CAPTURE_MIN_PX || bottom - top < CAPTURE_MIN_PX) return null;
  return { x: (left - box.left) / box.width, y: (top - box.top) / box.height, w: (right - left) / box.width, h: (bottom - top) / box.height };
}

/** The eight handles of a finished rectangle, by the edges each one moves. */
export const RESIZE_DIRECTIONS = ["nw", "n", "ne", "e", "se", "s", "sw", "w"] as const;
export type ResizeDirection = (typeof RESIZE_DIRECTIONS)[number];

/** `rect` (fractions of a page box of `box` pixels) with the edges of
 * `direction` moved by `dx`, `dy` pixels, kept on the page; an edge dragged
 * past the opposite one turns the rectangle over. Null when the result is
 * smaller than 8 pixels either way (the caller keeps the previous one). */
export function resizeRect(rect: Rect, direction: ResizeDirection, dx: number, dy: number, box: { width: number; height: number }): Rect | null {
  const clamp = (v: number) => Math.min(1, Math.max(0, v));
  let left = rect.x;
  let right = rect.x + rect.w;
  let top = rect.y;
  let bottom = rect.y + rect.h;
  if (direction.includes("w")) left = clamp(left + dx / box.width);
  if (direction.includes("e")) right = clamp(right + dx / box.width);
  if (direction.includes("n")) top = clamp(top + dy / box.height);
  if (direction.includes("s")) bottom = clamp(bottom + dy / box.height);
  const x = Math.min(left, right);
  const y = Math.min(top, bottom);
  const w = Math.abs(right - left);
  const h = Math.abs(bottom - top);
  if (w * box.width < CAPTURE_MIN_PX || h * box.height < CAPTURE_MIN_PX) return null;
  return { x, y, w, h };
}

/** A finished lasso (client points) as a simplified polygon of page
 * fractions, or null when too few points remain or it is too small. */
export function lassoRegion(points: readonly Point[], box: { width: number; height: number; left: number; top: number }): Point[] | null {
  if (points.length < 3) return null;
  const fractions = points.map((p) => clampPoint({ x: (p.x - box.left) / box.width, y: (p.y - box.top) / box.height }));
  const simplified = simplifyPath(fractions);
  if (simplified.length < 3) return null;
  const bounds = boundsOf(simplified);
  if (bounds.w * box.width < CAPTURE_MIN_PX || bounds.h * box.height < CAPTURE_MIN_PX) return null;
  return simplified;
}

/** The text of the layer's spans inside the region, joined with spaces. */
export function regionText(layer: HTMLElement | null, pageBox: DOMRect, rect: Rect, polygon: Point[] | null): string {
  if (!layer) return "";
  const parts: string[] = [];
  for (const span of layer.querySelectorAll<HTMLElement>("span")) {
    if (!span.textContent || span.children.length > 0) continue;
    const r = span.getBoundingClientRect();
    const f = { x: (r.left - pageBox.left) / pageBox.width, y: (r.top - pageBox.top) / pageBox.height, w: r.width / pageBox.width, h: r.height / pageBox.height };
    if (f.w <= 0 || f.h <= 0) continue;
    const inside = polygon ? touchesRect(f, rect) && mostlyInsidePolygon(f, polygon) : mostlyInsideRect(f, rect);
    if (inside) parts.push(span.textContent);
  }
  return parts.join(" ").replace(/\s+/g, " ").trim();
}

/** The region rendered as a PNG: the page at a scale that brings the
 * region's longer side to 1600 pixels (between 1 and 8), on white, with
 * everything outside a lasso transparent. */
export async function renderRegionPng(pdf: PDFDocumentProxy, region: Region, rotation: Rotation): Promise<Uint8Array> {
  const page = await pdf.getPage(region.page);
  const total = (page.rotate + rotation) % 360;
  const base = page.getViewport({ scale: 1, rotation: total });
  const w = region.rect.w * base.width;
  const h = region.rect.h * base.height;
  if (!(w > 0 && h > 0)) throw new Error("the region came out empty");
  const scale = Math.min(8, Math.max(1, SNAPSHOT_TARGET_PX / Math.max(w, h)));
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(w * scale));
  canvas.height = Math.max(1, Math.round(h * scale));
  const context = canvas.getContext("2d");
  if (!context) throw new Error("the region came out empty");
  context.fillStyle = "#fff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  const viewport = page.getViewport({ scale, rotation: total });
  await page.render({
    canvas,
    canvasContext: context,
    viewport,
    transform: [1, 0, 0, 1, -region.rect.x * base.width * scale, -region.rect.y * base.height * scale],
    background: "#fff",
  }).promise;
  if (region.polygon) {
    context.globalCompositeOperation = "destination-in";
    context.beginPath();
    region.polygon.forEach((p, i) => {
      const x = (p.x - region.rect.x) * base.width * scale;
      const y = (p.y - region.rect.y) * base.height * scale;
      if (i === 0) context.moveTo(x, y);
      else context.lineTo(x, y);
    });
    context.closePath();
    context.fill();
  }
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob || blob.size === 0) throw new Error("the region came out empty");
  return new Uint8Array(await blob.arrayBuffer());
}
