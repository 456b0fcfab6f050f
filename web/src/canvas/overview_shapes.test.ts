import { describe, expect, it } from "vitest";
import type { InternalNode, Node } from "@xyflow/react";
import { overviewRuns, RUN } from "./overview_shapes";

interface Shape {
  id: string;
  fill: string;
  frame?: boolean;
  hidden?: boolean;
  x?: number;
  y?: number;
  width?: number;
  height?: number;
}

function flow(shapes: Shape[]) {
  const nodes: Node[] = shapes.map((s) => ({ id: s.id, type: s.frame ? "frame" : "card", position: { x: 0, y: 0 }, data: { fill: s.fill } }));
  const lookup = new Map<string, InternalNode>();
  shapes.forEach((s, i) => {
    const internal = {
      ...nodes[i]!,
      hidden: s.hidden,
      measured: { width: s.width ?? 100, height: s.height ?? 40 },
      internals: { positionAbsolute: { x: s.x ?? 0, y: s.y ?? 0 }, z: 0, userNode: nodes[i]! },
    } as unknown as InternalNode;
    lookup.set(s.id, internal);
  });
  return { nodes, lookup };
}

const fillOf = (node: Node) => (node.data as { fill: string }).fill;
const many = (count: number, fill: string, from = 0): Shape[] => Array.from({ length: count }, (_, i) => ({ id: fill + (from + i), fill, x: i }));
const outlines = (d: string) => d.split("M").length - 1;

describe("overview shapes", () => {
  it.each([
    { name: "frames under the cards, in their first order", shapes: [{ id: "a", fill: "blue" }, { id: "f", fill: "frame", frame: true }, { id: "b", fill: "red" }, { id: "c", fill: "blue" }], runs: [["frame", 1], ["blue", 2], ["red", 1]] },
    { name: `runs of at most ${RUN}`, shapes: many(RUN * 2 + 100, "blue"), runs: [["blue", RUN], ["blue", RUN], ["blue", 100]] },
    { name: "hidden and unsized nodes left out", shapes: [{ id: "a", fill: "blue" }, { id: "h", fill: "blue", hidden: true }, { id: "z", fill: "red", width: 0 }], runs: [["blue", 1]] },
  ])("draws $name", ({ shapes, runs }) => {
    const { nodes, lookup } = flow(shapes as Shape[]);
    const drawn = [...overviewRuns(nodes, lookup, fillOf, new Map()).values()];
    expect(drawn.map((run) => [run.fill, outlines(run.d)])).toEqual(runs);
  });

  it("outlines each node as a rounded rectangle at its absolute place", () => {
    const { nodes, lookup } = flow([{ id: "a", fill: "blue", x: 10, y: 20, width: 100, height: 40 }, { id: "b", fill: "blue", x: 0, y: 0, width: 6, height: 4 }]);
    const [run] = [...overviewRuns(nodes, lookup, fillOf, new Map()).values()];
    expect(run!.d).toBe(
      "M15,20h90a5,5 0 0 1 5,5v30a5,5 0 0 1 -5,5h-90a5,5 0 0 1 -5,-5v-30a5,5 0 0 1 5,-5z" +
        "M2,0h2a2,2 0 0 1 2,2v0a2,2 0 0 1 -2,2h-2a2,2 0 0 1 -2,-2v0a2,2 0 0 1 2,-2z",
    );
  });

  it("keeps the paths of runs whose nodes did not change, and redraws the run of a moved node", () => {
    const shapes = [...many(RUN * 3, "blue"), ...many(10, "red")];
    const { nodes, lookup } = flow(shapes);
    const first = overviewRuns(nodes, lookup, fillOf, new Map());
    const moved = nodes[RUN + 5]!.id;
    const old = lookup.get(moved)!;
    lookup.set(moved, { ...old, internals: { ...old.internals, positionAbsolute: { x: 999, y: 0 } } } as InternalNode);
    const second = overviewRuns(nodes, lookup, fillOf, first);
    const same = [...second].map(([key, run]) => run === first.get(key));
    expect(same).toEqual([true, false, true, true]);
    expect([...second.values()][1]!.d).toContain("M1004,0");
  });
});
