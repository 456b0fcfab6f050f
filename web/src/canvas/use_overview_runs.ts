// The overview's shapes, written after the map is drawn. At 10,000 cards
// the paths are forty runs of long text, which took one task of 100–700 ms
// right before the map's first frame. They are now planned and written in
// tasks of their own, a few runs per task, and the overview shows the shapes
// it had until all are written. While the nodes keep changing (each frame of
// a drag) the overview follows at most every FOLLOW_MS: planning walks every
// node, and doing so in each frame of a drag at 10,000 cards took time from
// the frame itself.
import type { InternalNode, Node } from "@xyflow/react";
import { useEffect, useRef, useState } from "react";
import { planRuns, writePath, type PlannedRun, type ShapeRun } from "./overview_shapes";

/** Milliseconds of writing per task. */
const SLICE_MS = 8;
/** Milliseconds from one written set of shapes to the next. */
const FOLLOW_MS = 100;

const NO_RUNS: ReadonlyMap<string, ShapeRun> = new Map();

export function useOverviewRuns(
  nodes: readonly Node[],
  lookup: ReadonlyMap<string, InternalNode>,
  color: (node: Node) => string,
): ReadonlyMap<string, ShapeRun> {
  const [runs, setRuns] = useState(NO_RUNS);
  const written = useRef({ runs: NO_RUNS, at: -Infinity });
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
      written.current = { runs: plan as Map<string, ShapeRun>, at: performance.now() };
      setRuns(written.current.runs);
    };
    const begin = () => {
      plan = planRuns(nodes, lookup, color, written.current.runs);
      for (const run of plan.values()) if (run.d === null) unwritten.push(run);
      write();
    };
    timer = setTimeout(begin, Math.max(0, written.current.at + FOLLOW_MS - performance.now()));
    return () => clearTimeout(timer);
  }, [nodes, lookup, color]);
  return runs;
}
