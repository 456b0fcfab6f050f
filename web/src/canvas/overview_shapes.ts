// The overview's shapes as a few paths: one per run of up to RUN shapes of
// one colour, group frames first so that they lie under the cards. A run
// whose nodes are all the same objects as last time keeps its path, so a
// drag redraws only the run of the dragged card.
import type { InternalNode, Node } from "@xyflow/react";
import { getNodeDimensions } from "@xyflow/system";

export const RUN = 250;
const RADIUS = 5;

export interface ShapeRun {
  fill: string;
  members: InternalNode[];
  /** The run's rounded rectangles as one path. */
  d: string;
}

/** A run whose path may not be written yet. */
export interface PlannedRun {
  fill: string;
  members: InternalNode[];
  d: string | null;
}

/** The runs in drawing order, keyed for React and for the next call. */
export function overviewRuns(
  nodes: readonly Node[],
  lookup: ReadonlyMap<string, InternalNode>,
  color: (node: Node) => string,
  previous: ReadonlyMap<string, ShapeRun>,
): Map<string, ShapeRun> {
  const plan = planRuns(nodes, lookup, color, previous);
  for (const run of plan.values()) writePath(run);
  return plan as Map<string, ShapeRun>;
}

/** The runs in drawing order with the paths of the runs kept from `previous`;
 * the others are left to `writePath`, so that a caller with many of them can
 * write them over several tasks. */
export function planRuns(
  nodes: readonly Node[],
  lookup: ReadonlyMap<string, InternalNode>,
  color: (node: Node) => string,
  previous: ReadonlyMap<string, ShapeRun>,
): Map<string, PlannedRun> {
  const byFill = new Map<string, InternalNode[][]>();
  const frameFills: string[] = [];
  const cardFills: string[] = [];
  for (const node of nodes) {
    const internal = lookup.get(node.id);
    if (!internal || internal.hidden) continue;
    const { width, height } = getNodeDimensions(internal);
    if (width === 0 || height === 0) continue;
    const fill = color(internal.internals.userNode);
    let runs = byFill.get(fill);
    if (!runs) {
      runs = [];
      byFill.set(fill, runs);
      (node.type === "frame" ? frameFills : cardFills).push(fill);
    }
    const last = runs[runs.length - 1];
    if (last && last.length < RUN) last.push(internal);
    else runs.push([internal]);
  }
  const out = new Map<string, PlannedRun>();
  for (const fill of [...frameFills, ...cardFills]) {
    byFill.get(fill)!.forEach((members, index) => {
      const key = fill + "\n" + index;
      const old = previous.get(key);
      out.set(key, old && sameMembers(old.members, members) ? old : { fill, members, d: null });
    });
  }
  return out;
}

/** Writes the run's path if it is not written yet. */
export function writePath(run: PlannedRun): ShapeRun {
  if (run.d === null) run.d = pathOf(run.members);
  return run as ShapeRun;
}

function sameMembers(a: InternalNode[], b: InternalNode[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Rounded rectangles, each its own closed outline turning the same way, so
 * overlapping ones of a run fill as their union. */
function pathOf(members: InternalNode[]): string {
  let d = "";
  for (const node of members) {
    const { width: w, height: h } = getNodeDimensions(node);
    const { x, y } = node.internals.positionAbsolute;
    const r = Math.min(RADIUS, w / 2, h / 2);
    d += `M${x + r},${y}h${w - 2 * r}a${r},${r} 0 0 1 ${r},${r}v${h - 2 * r}a${r},${r} 0 0 1 ${-r},${r}h${2 * r - w}a${r},${r} 0 0 1 ${-r},${-r}v${2 * r - h}a${r},${r} 0 0 1 ${r},${-r}z`;
  }
  return d;
}
