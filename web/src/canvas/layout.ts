// The horizontal tree layout of the mind map: where every card without a
// manual position sits, computed afresh from the card tree each time.
//
// Roots that carry a tree are stacked top to bottom; childless and collapsed
// roots fill a grid below them. A stored position wins over the computed one
// and carries the card's whole subtree with it. Nothing is cached between
// runs. The forest is built with its parent loops cut (a loop is cut where
// it is found and its first card becomes a root), so a loop in the stored
// rows can neither hang the page nor drop its cards.
//
// This module knows nothing of React Flow; `canvas_model.ts` turns its result
// into nodes and edges.
import type { CanvasDensity } from "../ipc/records";
import { DENSITIES, DEFAULT_DENSITY } from "./density";

export interface Point {
  x: number;
  y: number;
}

export interface LayoutItem {
  id: string;
  /** The parent when it is itself in the layout, else null (a root). */
  parentId: string | null;
  sortOrder: number;
  collapsed: boolean;
  /** The stored position, or null. */
  manual: Point | null;
  /** When set, `manual` is relative to the final position of this ancestor
   * (the frame the card sits in) rather than absolute. */
  manualRelativeTo?: string | null;
}

export interface LayoutResult {
  /** Top-left corner of each visible card's node. */
  positions: Map<string, Point>;
  /** Cards under a collapsed card: they get no node. */
  hidden: Set<string>;
}

/** Sibling order: sort order, then id as text. */
export function compareSiblings(a: LayoutItem, b: LayoutItem): number {
  return a.sortOrder - b.sortOrder || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

/** Columns of the grid of loose roots. */
export function looseColumns(count: number): number {
  return Math.min(8, Math.max(1, Math.ceil(Math.sqrt(1.6 * count))));
}

/** Lays out the items with the density's node size and gaps. Cards are
 * numbered once by their place in `items`; every walk after that works on
 * those numbers and flat arrays, so a map of many cards costs little more
 * than the one lookup of each card's parent. */
export function layoutTree(
  items: readonly LayoutItem[],
  density: CanvasDensity = DEFAULT_DENSITY,
  /** Each item's place in `items` by id, when the caller holds it already. */
  numbers: ReadonlyMap<string, number> = numberItems(items),
): LayoutResult {
  const { nodeWidth: W, nodeHeight: H, gapX: GX, gapY: GY } = DENSITIES[density] ?? DENSITIES[DEFAULT_DENSITY];
  const { roots, kids } = numberedForest(items, numbers);
  const count = items.length;
  const hidden = new Set<string>();

  const opensOut = (i: number) => !items[i]!.collapsed && kids[i] !== undefined;

  // Subtree heights, children before parents, without recursion; 0 = not
  // yet known (every height is at least one node's).
  const heights = new Float64Array(count);
  const subtreeHeight = (root: number): number => {
    const stack = [root];
    while (stack.length > 0) {
      const i = stack[stack.length - 1]!;
      if (heights[i] !== 0) {
        stack.pop();
        continue;
      }
      if (!opensOut(i)) {
        heights[i] = H;
        stack.pop();
        continue;
      }
      const children = kids[i]!;
      let pending = false;
      for (const kid of children) {
        if (heights[kid] === 0) {
          stack.push(kid);
          pending = true;
        }
      }
      if (pending) continue;
      let sum = GY * (children.length - 1);
      for (const kid of children) sum += heights[kid]!;
      heights[i] = Math.max(H, sum);
      stack.pop();
    }
    return heights[root]!;
  };

  const hideBelow = (i: number) => {
    const stack = [...(kids[i] ?? [])];
    while (stack.length > 0) {
      const next = stack.pop()!;
      if (hidden.has(items[next]!.id)) continue;
      hidden.add(items[next]!.id);
      const below = kids[next];
      if (below) for (const kid of below) stack.push(kid);
    }
  };

  const xs = new Float64Array(count);
  const ys = new Float64Array(count);
  const placed = new Uint8Array(count);
  const place = (root: number, rootTop: number, rootX: number | null) => {
    const stack: number[] = [root, 0, rootTop];
    while (stack.length > 0) {
      const top = stack.pop()!;
      const depth = stack.pop()!;
      const i = stack.pop()!;
      const height = heights[i] !== 0 ? heights[i]! : subtreeHeight(i);
      xs[i] = depth === 0 && rootX !== null ? rootX : depth * (W + GX);
      ys[i] = top + height / 2 - H / 2;
      placed[i] = 1;
      if (items[i]!.collapsed) {
        hideBelow(i);
        continue;
      }
      const children = kids[i];
      if (!children) continue;
      let childTop = top;
      for (const kid of children) {
        stack.push(kid, depth + 1, childTop);
        childTop += subtreeHeight(kid) + GY;
      }
    }
  };

  const treeRoots = roots.filter(opensOut);
  const looseRoots = roots.filter((root) => !opensOut(root));
  let g = 0;
  for (const root of treeRoots) {
    place(root, g, null);
    g += subtreeHeight(root) + GY;
  }
  if (looseRoots.length > 0) {
    if (treeRoots.length > 0) g += 2 * GY;
    const columns = looseColumns(looseRoots.length);
    looseRoots.forEach((root, index) => {
      place(root, g + Math.floor(index / columns) * (H + GY), (index % columns) * (W + GX));
    });
  }

  applyManualPositions(items, numbers, roots, kids, xs, ys, placed);
  const positions = new Map<string, Point>();
  for (let i = 0; i < count; i++) if (placed[i]) positions.set(items[i]!.id, { x: xs[i]!, y: ys[i]! });
  return { positions, hidden };
}

interface NumberedForest {
  /** Numbers of the root items, in sibling order. */
  roots: number[];
  /** Numbers of each item's children in sibling order; undefined for none. */
  kids: (number[] | undefined)[];
}

/** Groups items by parent, each group in sibling order. A card whose parent
 * chain loops back on itself is made a root, so every card is reachable from
 * exactly one root. */
function numberItems(items: readonly LayoutItem[]): Map<string, number> {
  const numbers = new Map<string, number>();
  for (let i = 0; i < items.length; i++) numbers.set(items[i]!.id, i);
  return numbers;
}

function numberedForest(items: readonly LayoutItem[], numberOf: ReadonlyMap<string, number>): NumberedForest {
  const count = items.length;
  const bySiblingOrder = (a: number, b: number) => compareSiblings(items[a]!, items[b]!);
  const parents = new Int32Array(count);
  const kids: (number[] | undefined)[] = new Array(count);
  const roots: number[] = [];
  for (let i = 0; i < count; i++) {
    const item = items[i]!;
    const parent = item.parentId === null || item.parentId === item.id ? undefined : numberOf.get(item.parentId);
    parents[i] = parent ?? -1;
    if (parent === undefined) {
      roots.push(i);
      continue;
    }
    const group = kids[parent];
    if (group) group.push(i);
    else kids[parent] = [i];
  }
  for (const group of kids) if (group && group.length > 1) group.sort(bySiblingOrder);

  const reached = new Uint8Array(count);
  let reachedCount = 0;
  const mark = (from: number) => {
    const stack = [from];
    while (stack.length > 0) {
      const i = stack.pop()!;
      if (reached[i]) continue;
      reached[i] = 1;
      reachedCount++;
      const below = kids[i];
      if (below) for (const kid of below) stack.push(kid);
    }
  };
  for (const root of roots) mark(root);
  if (reachedCount < count) {
    // Cards left over sit on parent loops: cut each loop at its first card.
    const leftover: number[] = [];
    for (let i = 0; i < count; i++) if (!reached[i]) leftover.push(i);
    leftover.sort(bySiblingOrder);
    for (const i of leftover) {
      if (reached[i]) continue;
      const siblings = kids[parents[i]!]!;
      siblings.splice(siblings.indexOf(i), 1);
      if (siblings.length === 0) kids[parents[i]!] = undefined;
      roots.push(i);
      mark(i);
    }
  }
  roots.sort(bySiblingOrder);
  return { roots, kids };
}

/** Moves each card with a stored position there, and its subtree with it.
 * The walk visits a card before its children and hands each child the
 * offset its ancestors were moved by, so the work stays linear. The forest
 * has its loops cut already, so each card is met once. */
function applyManualPositions(
  items: readonly LayoutItem[],
  numberOf: ReadonlyMap<string, number>,
  roots: readonly number[],
  kids: readonly (number[] | undefined)[],
  xs: Float64Array,
  ys: Float64Array,
  placed: Uint8Array,
) {
  const originOf = (id: string) => {
    const i = numberOf.get(id);
    return i !== undefined && placed[i] ? { x: xs[i]!, y: ys[i]! } : undefined;
  };
  const stack: number[] = [];
  for (let r = roots.length - 1; r >= 0; r--) stack.push(roots[r]!, 0, 0);
  while (stack.length > 0) {
    const dy = stack.pop()!;
    const dx = stack.pop()!;
    const i = stack.pop()!;
    const item = items[i]!;
    let nextDx = dx;
    let nextDy = dy;
    if (placed[i]) {
      let x = xs[i]! + dx;
      let y = ys[i]! + dy;
      if (item.manual) {
        let target = item.manual;
        const origin = item.manualRelativeTo ? originOf(item.manualRelativeTo) : undefined;
        if (origin) target = { x: origin.x + target.x, y: origin.y + target.y };
        nextDx += target.x - x;
        nextDy += target.y - y;
        x = target.x;
        y = target.y;
      }
      xs[i] = x;
      ys[i] = y;
    }
    const below = kids[i];
    if (below) for (let k = below.length - 1; k >= 0; k--) stack.push(below[k]!, nextDx, nextDy);
  }
}
