// The overview's shapes, written after the map is drawn. At 10,000 cards
// the paths are forty runs of long text, which took one task of 100–700 ms
// right before the map's first frame. They are now planned and written in
// tasks of their own, a few runs per task, and the overview shows the shapes
// it had until all are written. While the nodes keep changing (each frame of
// a drag) the overview waits until they have rested for FOLLOW_MS: planning
// walks every node, and doing so during a drag at 10,000 cards took time
// from its frames (the dragged card's small shape follows when the pointer
// rests or lets go).
import type { InternalNode, Node } from "@xyflow/react";
import { useEffect, useRef, useState } from "react";
import { planRuns, writePath, type PlannedRun, type ShapeRun } from "./overview_shapes";

/** Milliseconds of writing per task. */
const SLICE_MS = 8;
/** Milliseconds the nodes rest before the overview follows a change that
 * came this soon after the last one. */
const FOLLOW_MS = 100;

const NO_RUNS: ReadonlyMap<string, ShapeRun> = new Map();

export function useOverviewRuns(
  nodes: readonly Node[],
  lookup: ReadonlyMap<string, InternalNode>,
  color: (node: Node) => string,
): ReadonlyMap<string, ShapeRun> {
  const [runs, setRuns] = useState(NO_RUNS);
  const written = useRef(NO_RUNS);
  const lastChange = useRef(-Infinity);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let plan: Map<string, PlannedRun>;
    const unwritten: PlannedRun[] = [];
    const write = () => {
      const start = performance.now();
      while (unwritten.length > 0) {
        writePath(unwritten.pop()!);
        if (unwritten.length > 0 && performance.now() - start > SLICE_MS) {
          timer = setTimeout(write, 0);
          return;
        }
      }
      written.current = plan as Map<string, ShapeRun>;
      setRuns(written.current);
    };
    const begin = () => {
      plan = planRuns(nodes, lookup, color, written.current);
      for (const run of plan.values()) if (run.d === null) unwritten.push(run);
      write();
    };
    const now = performance.now();
    timer = setTimeout(begin, now - lastChange.current < FOLLOW_MS ? FOLLOW_MS : 0);
    lastChange.current = now;
    return () => clearTimeout(timer);
  }, [nodes, lookup, color]);
  return runs;
}
