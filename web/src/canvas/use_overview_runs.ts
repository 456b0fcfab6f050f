// The overview's shapes, written after the map is drawn. At 10,000 cards
// the paths are forty runs of long text, which took one task of 100–700 ms
// right before the map's first frame. A change that leaves nearly every run
// as it was (a drag, an edit) is written in the task after its commit; a
// larger one is written a few runs per task, and the overview shows the
// shapes it had until all are written.
import type { InternalNode, Node } from "@xyflow/react";
import { useEffect, useRef, useState } from "react";
import { planRuns, writePath, type PlannedRun, type ShapeRun } from "./overview_shapes";

/** Runs written before the first yield. */
const AT_ONCE = 2;
/** Milliseconds of writing per task. */
const SLICE_MS = 8;

const NO_RUNS: ReadonlyMap<string, ShapeRun> = new Map();

export function useOverviewRuns(
  nodes: readonly Node[],
  lookup: ReadonlyMap<string, InternalNode>,
  color: (node: Node) => string,
): ReadonlyMap<string, ShapeRun> {
  const [runs, setRuns] = useState(NO_RUNS);
  const written = useRef(NO_RUNS);
  useEffect(() => {
    const plan = planRuns(nodes, lookup, color, written.current);
    const unwritten: PlannedRun[] = [];
    for (const run of plan.values()) if (run.d === null) unwritten.push(run);
    let timer: ReturnType<typeof setTimeout> | undefined;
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
    if (unwritten.length <= AT_ONCE) write();
    else timer = setTimeout(write, 0);
    return () => clearTimeout(timer);
  }, [nodes, lookup, color]);
  return runs;
}
