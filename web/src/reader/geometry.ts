// Page geometry of excerpts: rectangles and points as fractions (0..1) of a
// page, origin top left. Anchors are stored against the unrotated page, so
// they survive zoom and rotation; what is shown is rotated for display.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export type Rotation = 0 | 90 | 180 | 270;

/** Merges rectangles that share a line: sorted by y then x, a rectangle
 * whose vertical overlap with the previous merged one exceeds half the
 * smaller height joins it (bounding box); otherwise it starts a new line. */
export function mergeRectsPerLine(rects: readonly Rect[]): Rect[] {
  const sorted = [...rects].sort((a, b) => a.y - b.y || a.x - b.x);
  const merged: Rect[] = [];
  for (const rect of sorted) {
    const last = merged.at(-1);
    if (last) {
      const overlap = Math.min(last.y + last.h, rect.y + rect.h) - Math.max(last.y, rect.y);
      if (overlap > Math.min(last.h, rect.h) / 2) {
        const x = Math.min(last.x, rect.x);
        const y = Math.min(last.y, rect.y);
        merged[merged.length - 1] = {
          x,
          y,
          w: Math.max(last.x + last.w, rect.x + rect.w) - x,
          h: Math.max(last.y + last.h, rect.y + rect.h) - y,
        };
        continue;
      }
    }
    merged.push({ ...rect });
  }
  return merged;
}

/** The rotation that undoes `r`. */
export function inverseRotation(r: Rotation): Rotation {
  return ((360 - r) % 360) as Rotation;
}

/** A page-fraction rectangle turned clockwise by `r` degrees. */
export function rotateRect({ x, y, w, h }: Rect, r: Rotation): Rect {
  switch (r) {
    case 90:
      return { x: 1 - (y + h), y: x, w: h, h: w };
    case 180:
      return { x: 1 - (x + w), y: 1 - (y + h), w, h };
    case 270:
      return { x: y, y: 1 - (x + w), w: h, h: w };
    default:
      return { x, y, w, h };
  }
}

export function rotatePoint({ x, y }: Point, r: Rotation): Point {
  switch (r) {
    case 90:
      return { x: 1 - y, y: x };
    case 180:
      return { x: 1 - x, y: 1 - y };
    case 270:
      return { x: y, y: 1 - x };
    default:
      return { x, y };
  }
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A client rectangle clipped to `box` and turned into fractions of it; null
 * when nothing of it is inside. */
export function toBoxFractions(rect: { left: number; top: number; right: number; bottom: number }, box: Box): Rect | null {
  const left = Math.max(rect.left, box.left);
  const top = Math.max(rect.top, box.top);
  const right = Math.min(rect.right, box.left + box.width);
  const bottom = Math.min(rect.bottom, box.top + box.height);
  if (right <= left || bottom <= top || box.width <= 0 || box.height <= 0) return null;
  return {
    x: (left - box.left) / box.width,
    y: (top - box.top) / box.height,
    w: (right - left) / box.width,
    h: (bottom - top) / box.height,
  };
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

export function clampPoint(p: Point): Point {
  return { x: clamp01(p.x), y: clamp01(p.y) };
}

/** The bounding box of points. */
export function boundsOf(points: readonly Point[]): Rect {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}
