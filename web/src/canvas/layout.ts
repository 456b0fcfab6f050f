// The horizontal tree layout of the mind map: where every card without a
// manual position sits, computed afresh from the card tree each time.
//
// Roots that carry a tree are stacked top to bottom; childless and collapsed
// roots fill a grid below them. A stored position wins over the computed one
// and carries the card's whole subtree with it. Nothing is cached between
// runs, and every walk keeps a set of visited cards, so a parent loop in the
// stored rows can neither hang the page nor drop its cards (the loop is cut
// where it is found and its first card becomes a root).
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

export interface Forest {
  roots: LayoutItem[];
  children: Map<string, LayoutItem[]>;
}

/** Groups items by parent, each group in sibling order. A card whose parent
 * chain loops back on itself is made a root, so every card is reachable from
 * exactly one root. */
export function buildForest(items: readonly LayoutItem[]): Forest {
  const byId = new Map<string, LayoutItem>();
  for (const item of items) byId.set(item.id, item);
  const children = new Map<string, LayoutItem[]>();
  const roots: LayoutItem[] = [];
  for (const item of items) {
    const parent = item.parentId;
    if (parent === null || parent === item.id || !byId.has(parent)) {
      roots.push(item);
      continue;
    }
    let group = children.get(parent);
    if (!group) children.set(parent, (group = []));
    group.push(item);
  }
  for (const group of children.values()) group.sort(compareSiblings);

  const reached = new Set<string>();
  const mark = (from: LayoutItem) => {
    const stack = [from];
    while (stack.length > 0) {
      const item = stack.pop()!;
      if (reached.has(item.id)) continue;
      reached.add(item.id);
      const kids = children.get(item.id);
      if (kids) for (const kid of kids) stack.push(kid);
    }
  };
  for (const root of roots) mark(root);
  if (reached.size < byId.size) {
    // Cards left over sit on parent loops: cut each loop at its first card.
    const leftover = items.filter((item) => !reached.has(item.id)).sort(compareSiblings);
    for (const item of leftover) {
      if (reached.has(item.id)) continue;
      const siblings = children.get(item.parentId!);
      if (siblings) siblings.splice(siblings.indexOf(item), 1);
      roots.push(item);
      mark(item);
    }
  }
  roots.sort(compareSiblings);
  return { roots, children };
}

/** Lays out the items with the density's node size and gaps. */
export function layoutTree(items: readonly LayoutItem[], density: CanvasDensity = DEFAULT_DENSITY): LayoutResult {
  const { nodeWidth: W, nodeHeight: H, gapX: GX, gapY: GY } = DENSITIES[density] ?? DENSITIES[DEFAULT_DENSITY];
  const { roots, children } = buildForest(items);
  const positions = new Map<string, Point>();
  const hidden = new Set<string>();

  const kidsOf = (item: LayoutItem) => children.get(item.id);
  const opensOut = (item: LayoutItem) => !item.collapsed && (kidsOf(item)?.length ?? 0) > 0;

  // Subtree heights, children before parents, without recursion.
  const heights = new Map<string, number>();
  const subtreeHeight = (root: LayoutItem): number => {
    const stack: [LayoutItem, boolean][] = [[root, false]];
    while (stack.length > 0) {
      const [item, expanded] = stack.pop()!;
      if (heights.has(item.id)) continue;
      if (!opensOut(item)) {
        heights.set(item.id, H);
        continue;
      }
      const kids = kidsOf(item)!;
      if (!expanded) {
        stack.push([item, true]);
        for (const kid of kids) if (!heights.has(kid.id)) stack.push([kid, false]);
        continue;
      }
      let sum = GY * (kids.length - 1);
      for (const kid of kids) sum += heights.get(kid.id)!;
      heights.set(item.id, Math.max(H, sum));
    }
    return heights.get(root.id)!;
  };

  const hideBelow = (item: LayoutItem) => {
    const stack = [...(kidsOf(item) ?? [])];
    while (stack.length > 0) {
      const next = stack.pop()!;
      if (hidden.has(next.id)) continue;
      hidden.add(next.id);
      const kids = kidsOf(next);
      if (kids) stack.push(...kids);
    }
  };

  const place = (root: LayoutItem, rootTop: number, rootX: number | null) => {
    const stack: [LayoutItem, number, number][] = [[root, 0, rootTop]];
    while (stack.length > 0) {
      const [item, depth, top] = stack.pop()!;
      const height = heights.get(item.id) ?? subtreeHeight(item);
      const x = depth === 0 && rootX !== null ? rootX : depth * (W + GX);
      positions.set(item.id, { x, y: top + height / 2 - H / 2 });
      if (item.collapsed) {
        hideBelow(item);
        continue;
      }
      const kids = kidsOf(item);
      if (!kids) continue;
      let childTop = top;
      for (const kid of kids) {
        stack.push([kid, depth + 1, childTop]);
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

  applyManualPositions(roots, children, positions);
  return { positions, hidden };
}

/** Moves each card with a stored position there, and its subtree with it.
 * The walk visits a card before its children and hands each child the
 * offset its ancestors were moved by, so the work stays linear. */
function applyManualPositions(roots: LayoutItem[], children: Map<string, LayoutItem[]>, positions: Map<string, Point>) {
  const stack: [LayoutItem, number, number][] = [];
  for (let i = roots.length - 1; i >= 0; i--) stack.push([roots[i]!, 0, 0]);
  const seen = new Set<string>();
  while (stack.length > 0) {
    const [item, dx, dy] = stack.pop()!;
    if (seen.has(item.id)) continue;
    seen.add(item.id);
    let nextDx = dx;
    let nextDy = dy;
    const computed = positions.get(item.id);
    if (computed) {
      let at = { x: computed.x + dx, y: computed.y + dy };
      if (item.manual) {
        let target = item.manual;
        const origin = item.manualRelativeTo ? positions.get(item.manualRelativeTo) : undefined;
        if (origin) target = { x: origin.x + target.x, y: origin.y + target.y };
        nextDx += target.x - at.x;
        nextDy += target.y - at.y;
        at = { x: target.x, y: target.y };
      }
      positions.set(item.id, at);
    }
    const kids = children.get(item.id);
    if (kids) for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i]!, nextDx, nextDy]);
  }
}
