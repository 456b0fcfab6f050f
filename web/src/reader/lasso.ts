// The lasso of an area excerpt: the drawn path simplified, and the test of
// which text lies inside it.
import type { Point, Rect } from "./geometry";

export const LASSO_TOLERANCE = 0.002;

function distanceToSegment(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  if (lengthSquared === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** Douglas–Peucker simplification: keeps the ends and every point that lies
 * further than `tolerance` from the chord of the part it belongs to. */
export function simplifyPath(points: readonly Point[], tolerance: number = LASSO_TOLERANCE): Point[] {
  if (points.length <= 2) return [...points];
  const keep = new Array<boolean>(points.length).fill(false);
  keep[0] = true;
  keep[points.length - 1] = true;
  const stack: [number, number][] = [[0, points.length - 1]];
  while (stack.length > 0) {
    const [first, last] = stack.pop()!;
    let farthest = -1;
    let farthestDistance = tolerance;
    for (let i = first + 1; i < last; i++) {
      const d = distanceToSegment(points[i]!, points[first]!, points[last]!);
      if (d > farthestDistance) {
        farthest = i;
        farthestDistance = d;
      }
    }
    if (farthest >= 0) {
      keep[farthest] = true;
      stack.push([first, farthest], [farthest, last]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

/** Even–odd test of a point against a closed polygon. */
export function insidePolygon(p: Point, polygon: readonly Point[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const a = polygon[i]!;
    const b = polygon[j]!;
    if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

/** True when at least half of a 9 × 3 grid of sample points of `rect` lies
 * inside the polygon (text spans are wide and low, hence the grid). */
export function mostlyInsidePolygon(rect: Rect, polygon: readonly Point[]): boolean {
  let inside = 0;
  for (let i = 0; i < 9; i++) {
    for (let j = 0; j < 3; j++) {
      const p = { x: rect.x + ((i + 0.5) / 9) * rect.w, y: rect.y + ((j + 0.5) / 3) * rect.h };
      if (insidePolygon(p, polygon)) inside++;
    }
  }
  return inside * 2 >= 27;
}

/** True when at least half of `rect`'s area lies inside `bounds`. */
export function mostlyInsideRect(rect: Rect, bounds: Rect): boolean {
  const w = Math.min(rect.x + rect.w, bounds.x + bounds.w) - Math.max(rect.x, bounds.x);
  const h = Math.min(rect.y + rect.h, bounds.y + bounds.h) - Math.max(rect.y, bounds.y);
  if (w <= 0 || h <= 0) return false;
  return w * h * 2 >= rect.w * rect.h;
}

export function touchesRect(rect: Rect, bounds: Rect): boolean {
  return rect.x < bounds.x + bounds.w && rect.x + rect.w > bounds.x && rect.y < bounds.y + bounds.h && rect.y + rect.h > bounds.y;
}
