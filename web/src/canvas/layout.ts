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
  positions: ReadonlyMap<string, Point>;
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

/** The layout input with every card numbered: item `i`'s fields sit at
 * index `i` of each column, and cards refer to each other by number. The
 * canvas builds these straight from its cards, so a map of many cards makes
 * no per-card input object and looks each parent up once. */
export interface NumberedItems {
  ids: readonly string[];
  /** Number of the parent in the layout, else -1 (a root). */
  parents: Int32Array;
  sortOrders: Float64Array;
  collapsed: Uint8Array;
  /** 1 where the item has a stored position, in `manualX`/`manualY`. */
  hasManual: Uint8Array;
  manualX: Float64Array;
  manualY: Float64Array;
  /** Number of the card the stored position is relative to, else -1. */
  relativeTo: Int32Array;
}

/** Room for `count` numbered items, every card a root without a stored
 * position until the caller fills the columns in. */
export function numberedItems(ids: readonly string[]): NumberedItems {
  const count = ids.length;
  return {
    ids,
    parents: new Int32Array(count).fill(-1),
    sortOrders: new Float64Array(count),
    collapsed: new Uint8Array(count),
    hasManual: new Uint8Array(count),
    manualX: new Float64Array(count),
    manualY: new Float64Array(count),
    relativeTo: new Int32Array(count).fill(-1),
  };
}

export interface NumberedLayout {
  /** Position of each item by number; undefined for a hidden item. */
  points: (Point | undefined)[];
  /** Cards under a collapsed card, by id. */
  hidden: Set<string>;
  /** 1 for each item under a collapsed card. */
  isHidden: Uint8Array;
}

/** Lays out the items with the density's node size and gaps. */
export function layoutTree(
  items: readonly LayoutItem[],
  density: CanvasDensity = DEFAULT_DENSITY,
  /** Each item's place in `items` by id, when the caller holds it already. */
  numbers: ReadonlyMap<string, number> = numberItems(items),
): LayoutResult {
  const input = numberedItems(items.map((item) => item.id));
  for (let i = 0; i < items.length; i++) {
    const item = items[i]!;
    const parent = item.parentId === null ? undefined : numbers.get(item.parentId);
    if (parent !== undefined) input.parents[i] = parent;
    input.sortOrders[i] = item.sortOrder;
    input.collapsed[i] = item.collapsed ? 1 : 0;
    if (item.manual) {
      input.hasManual[i] = 1;
      input.manualX[i] = item.manual.x;
      input.manualY[i] = item.manual.y;
    }
    const origin = item.manualRelativeTo ? numbers.get(item.manualRelativeTo) : undefined;
    if (origin !== undefined) input.relativeTo[i] = origin;
  }
  const { points, hidden } = layoutNumbered(input, density);
  return { positions: new NumberedPositions(numbers, input.ids, points), hidden };
}

/** The positions of numbered items by id, read through the numbering the
 * caller holds already instead of a map of their own: a map of every card's
 * position would cost as much again as the numbering. Iterates in item
 * order, leaving out hidden items. */
export class NumberedPositions implements ReadonlyMap<string, Point> {
  readonly size: number;

  constructor(
    private readonly numbers: ReadonlyMap<string, number>,
    private readonly ids: readonly string[],
    private readonly points: readonly (Point | undefined)[],
  ) {
    let size = 0;
    for (let i = 0; i < points.length; i++) if (points[i] !== undefined) size++;
    this.size = size;
  }

  get(id: string): Point | undefined {
    const i = this.numbers.get(id);
    return i === undefined ? undefined : this.points[i];
  }

  has(id: string): boolean {
    return this.get(id) !== undefined;
  }

  *entries(): MapIterator<[string, Point]> {
    for (let i = 0; i < this.points.length; i++) {
      const point = this.points[i];
      if (point !== undefined) yield [this.ids[i]!, point];
    }
  }

  *keys(): MapIterator<string> {
    for (const [id] of this.entries()) yield id;
  }

  *values(): MapIterator<Point> {
    for (const [, point] of this.entries()) yield point;
  }

  [Symbol.iterator](): MapIterator<[string, Point]> {
    return this.entries();
  }

  forEach(callback: (value: Point, key: string, map: ReadonlyMap<string, Point>) => void, thisArg?: unknown): void {
    for (const [id, point] of this.entries()) callback.call(thisArg, point, id, this);
  }
}

function numberItems(items: readonly LayoutItem[]): Map<string, number> {
  const numbers = new Map<string, number>();
  for (let i = 0; i < items.length; i++) numbers.set(items[i]!.id, i);
  return numbers;
}

/** The layout of numbered items. Every walk works on the numbers and flat
 * arrays: one depth-first order of the whole forest serves the subtree
 * heights (read backwards, children before parents), the placing and the
 * stored positions (read forwards, parents before children). */
export function layoutNumbered(input: NumberedItems, density: CanvasDensity = DEFAULT_DENSITY): NumberedLayout {
  const { nodeWidth: W, nodeHeight: H, gapX: GX, gapY: GY } = DENSITIES[density] ?? DENSITIES[DEFAULT_DENSITY];
  const { ids, collapsed } = input;
  const count = ids.length;
  const forest = numberedForest(input);
  const { parents, roots, kidStart, kidList } = forest;
  const opensOut = (i: number) => collapsed[i] === 0 && kidStart[i + 1]! > kidStart[i]!;

  // Depth-first order: each card before its children, roots and siblings in
  // sibling order.
  const order = new Int32Array(count);
  let ordered = 0;
  const stack: number[] = [];
  for (let r = roots.length - 1; r >= 0; r--) stack.push(roots[r]!);
  while (stack.length > 0) {
    const i = stack.pop()!;
    order[ordered++] = i;
    for (let k = kidStart[i + 1]! - 1; k >= kidStart[i]!; k--) stack.push(kidList[k]!);
  }

  const heights = new Float64Array(count);
  for (let o = count - 1; o >= 0; o--) {
    const i = order[o]!;
    if (!opensOut(i)) {
      heights[i] = H;
      continue;
    }
    const from = kidStart[i]!;
    const to = kidStart[i + 1]!;
    let sum = GY * (to - from - 1);
    for (let k = from; k < to; k++) sum += heights[kidList[k]!]!;
    heights[i] = Math.max(H, sum);
  }

  // Roots: where each subtree starts and where its root stands across.
  const tops = new Float64Array(count);
  const xs = new Float64Array(count);
  let treeRoots = 0;
  let g = 0;
  for (const root of roots) {
    if (!opensOut(root)) continue;
    treeRoots++;
    tops[root] = g;
    g += heights[root]! + GY;
  }
  const looseCount = roots.length - treeRoots;
  if (looseCount > 0) {
    if (treeRoots > 0) g += 2 * GY;
    const columns = looseColumns(looseCount);
    let index = 0;
    for (const root of roots) {
      if (opensOut(root)) continue;
      tops[root] = g + Math.floor(index / columns) * (H + GY);
      xs[root] = (index % columns) * (W + GX);
      index++;
    }
  }

  const ys = new Float64Array(count);
  const depths = new Int32Array(count);
  const isHidden = new Uint8Array(count);
  for (let o = 0; o < count; o++) {
    const i = order[o]!;
    const parent = parents[i]!;
    if (parent >= 0) {
      if (isHidden[parent] || collapsed[parent]) {
        isHidden[i] = 1;
        continue;
      }
      depths[i] = depths[parent]! + 1;
      xs[i] = depths[i]! * (W + GX);
    }
    const top = tops[i]!;
    ys[i] = top + heights[i]! / 2 - H / 2;
    if (collapsed[i]) continue;
    let childTop = top;
    for (let k = kidStart[i]!; k < kidStart[i + 1]!; k++) {
      const kid = kidList[k]!;
      tops[kid] = childTop;
      childTop += heights[kid]! + GY;
    }
  }

  applyManualPositions(input, order, parents, isHidden, xs, ys);
  const points: (Point | undefined)[] = new Array(count);
  const hidden = new Set<string>();
  for (let i = 0; i < count; i++) {
    if (isHidden[i]) hidden.add(ids[i]!);
    else points[i] = { x: xs[i]!, y: ys[i]! };
  }
  return { points, hidden, isHidden };
}

interface NumberedForest {
  /** Each item's parent with parent loops cut, else -1. */
  parents: Int32Array;
  /** Numbers of the root items, in sibling order. */
  roots: number[];
  /** The children of item `i`, in sibling order, are
   * `kidList[kidStart[i]]` up to before `kidList[kidStart[i + 1]]`. */
  kidStart: Int32Array;
  kidList: Int32Array;
}

/** Groups items by parent, each group in sibling order. A card whose parent
 * chain loops back on itself is made a root, so every card is reachable from
 * exactly one root. */
function numberedForest(input: NumberedItems): NumberedForest {
  const { ids, sortOrders } = input;
  const count = ids.length;
  const bySiblingOrder = (a: number, b: number) =>
    sortOrders[a]! - sortOrders[b]! || (ids[a]! < ids[b]! ? -1 : ids[a]! > ids[b]! ? 1 : 0);
  const parents = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    const parent = input.parents[i]!;
    parents[i] = parent === i ? -1 : parent;
  }
  let { kidStart, kidList } = groupByParent(parents, bySiblingOrder);

  const reached = new Uint8Array(count);
  let reachedCount = 0;
  const stack: number[] = [];
  const mark = (from: number) => {
    stack.push(from);
    while (stack.length > 0) {
      const i = stack.pop()!;
      if (reached[i]) continue;
      reached[i] = 1;
      reachedCount++;
      for (let k = kidStart[i]!; k < kidStart[i + 1]!; k++) stack.push(kidList[k]!);
    }
  };
  for (let i = 0; i < count; i++) if (parents[i] === -1) mark(i);
  if (reachedCount < count) {
    // Cards left over sit on parent loops: cut each loop at its first card.
    // Marking from a cut card cannot come back to it (it is marked first),
    // so the children lists are rebuilt once, after all the cuts.
    const leftover: number[] = [];
    for (let i = 0; i < count; i++) if (!reached[i]) leftover.push(i);
    leftover.sort(bySiblingOrder);
    for (const i of leftover) {
      if (reached[i]) continue;
      parents[i] = -1;
      mark(i);
    }
    ({ kidStart, kidList } = groupByParent(parents, bySiblingOrder));
  }
  const roots: number[] = [];
  for (let i = 0; i < count; i++) if (parents[i] === -1) roots.push(i);
  sortNumbers(roots, 0, roots.length, bySiblingOrder);
  return { parents, roots, kidStart, kidList };
}

/** Children of each item, in item order within a parent and then sorted. */
function groupByParent(parents: Int32Array, bySiblingOrder: (a: number, b: number) => number) {
  const count = parents.length;
  const kidStart = new Int32Array(count + 1);
  for (let i = 0; i < count; i++) if (parents[i]! >= 0) kidStart[parents[i]! + 1]!++;
  for (let i = 0; i < count; i++) kidStart[i + 1]! += kidStart[i]!;
  const kidList = new Int32Array(kidStart[count]!);
  const fill = kidStart.slice(0, count);
  for (let i = 0; i < count; i++) if (parents[i]! >= 0) kidList[fill[parents[i]!]!++] = i;
  for (let i = 0; i < count; i++) sortNumbers(kidList, kidStart[i]!, kidStart[i + 1]!, bySiblingOrder);
  return { kidStart, kidList };
}

/** Sorts `list[from..to)`, leaving a run already in order untouched (cards
 * mostly arrive in their sibling order). */
function sortNumbers(list: number[] | Int32Array, from: number, to: number, compare: (a: number, b: number) => number) {
  for (let k = from + 1; k < to; k++) {
    if (compare(list[k - 1]!, list[k]!) > 0) {
      if (Array.isArray(list)) {
        const sorted = list.slice(from, to).sort(compare);
        for (let j = 0; j < sorted.length; j++) list[from + j] = sorted[j]!;
      } else {
        list.subarray(from, to).sort(compare);
      }
      return;
    }
  }
}

/** Moves each card with a stored position there, and its subtree with it.
 * The walk visits a card before its children and hands each child the
 * offset its ancestors were moved by, so the work stays linear. */
function applyManualPositions(
  input: NumberedItems,
  order: Int32Array,
  parents: Int32Array,
  isHidden: Uint8Array,
  xs: Float64Array,
  ys: Float64Array,
) {
  const { hasManual, manualX, manualY, relativeTo } = input;
  const count = order.length;
  // The offset each card hands its children.
  const dxs = new Float64Array(count);
  const dys = new Float64Array(count);
  for (let o = 0; o < count; o++) {
    const i = order[o]!;
    const parent = parents[i]!;
    let dx = parent >= 0 ? dxs[parent]! : 0;
    let dy = parent >= 0 ? dys[parent]! : 0;
    if (!isHidden[i]) {
      let x = xs[i]! + dx;
      let y = ys[i]! + dy;
      if (hasManual[i]) {
        let targetX = manualX[i]!;
        let targetY = manualY[i]!;
        const origin = relativeTo[i]!;
        if (origin >= 0 && !isHidden[origin]) {
          targetX += xs[origin]!;
          targetY += ys[origin]!;
        }
        dx += targetX - x;
        dy += targetY - y;
        x = targetX;
        y = targetY;
      }
      xs[i] = x;
      ys[i] = y;
    }
    dxs[i] = dx;
    dys[i] = dy;
  }
}
