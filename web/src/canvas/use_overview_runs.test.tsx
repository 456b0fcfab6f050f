// @vitest-environment jsdom
// The overview's shapes written over several tasks: once written they are
// the shapes of the nodes last handed over, also when new nodes came while
// an older list was still being written.
import type { InternalNode, Node } from "@xyflow/react";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { overviewRuns, RUN, type ShapeRun } from "./overview_shapes";
import { useOverviewRuns } from "./use_overview_runs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function flow(count: number, x: number) {
  const nodes: Node[] = Array.from({ length: count }, (_, i) => ({ id: "n" + i, type: "card", position: { x: 0, y: 0 }, data: {} }));
  const lookup = new Map<string, InternalNode>(
    nodes.map((node, i) => [node.id, { ...node, measured: { width: 100, height: 40 }, internals: { positionAbsolute: { x: x + i, y: 0 }, z: 0, userNode: node } } as unknown as InternalNode]),
  );
  return { nodes, lookup };
}
const fill = () => "blue";
const paths = (runs: ReadonlyMap<string, ShapeRun>) => [...runs.values()].map((run) => run.d);
const settle = () => act(() => new Promise((done) => setTimeout(done, 400)));

describe("useOverviewRuns", () => {
  it.each([
    { name: "one list", lists: [0] },
    { name: "a list handed over while the last was being written", lists: [0, 500] },
  ])("draws the shapes of the last nodes: $name", async ({ lists }) => {
    let shown: ReadonlyMap<string, ShapeRun> = new Map();
    function Probe({ nodes, lookup }: ReturnType<typeof flow>) {
      shown = useOverviewRuns(nodes, lookup, fill);
      return null;
    }
    const root = createRoot(document.createElement("div"));
    for (const x of lists) act(() => root.render(<Probe {...flow(RUN * 8, x)} />));
    await settle();
    const last = flow(RUN * 8, lists.at(-1)!);
    expect(paths(shown)).toEqual(paths(overviewRuns(last.nodes, last.lookup, fill, new Map())));
    act(() => root.unmount());
  });
});
