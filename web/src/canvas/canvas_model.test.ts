import { describe, expect, it } from "vitest";
import type { Card } from "../ipc/records";
import { buildCanvas, type CanvasInput, type CanvasModel } from "./canvas_model";
import { card, child } from "./testing/cards";

// r ─ a, b; s: roots r and s, the later one far from r's branch.
const r = card("r", { sortOrder: 0 });
const a = child("a", "r", 0);
const b = child("b", "r", 1);
const s = card("s", { sortOrder: 1 });
const cards = [r, a, b, s];
const base: CanvasInput = { cards, links: [], focusedId: null, density: "standard", tagNames: new Map([["a", ["x"]]]) };

const nodeOf = (model: CanvasModel, id: string) => model.nodes.find((node) => node.id === id)!;

describe("a model built again after the one drawn", () => {
  const first = buildCanvas(base);

  it.each<[string, Partial<CanvasInput>, { kept: string[]; new: string[] }]>([
    ["the same cards: every node kept", {}, { kept: ["r", "a", "b", "s"], new: [] }],
    ["a card changed: only its node is new", { cards: [r, a, { ...b, color: "blue" }, s] }, { kept: ["r", "a", "s"], new: ["b"] }],
    ["a card gone: the others kept where nothing of theirs changed", { cards: [r, a, s] }, { kept: [], new: [] }],
    ["dimmed by the canvas's tag filter", { dimTag: "x" }, { kept: ["a"], new: ["r", "b", "s"] }],
    ["another density: every node new", { density: "compact" }, { kept: [], new: ["r", "a", "b", "s"] }],
  ])("%s", (_name, change, expected) => {
    const next = buildCanvas({ ...base, ...change, previous: first });
    for (const id of expected.kept) expect(nodeOf(next, id)).toBe(nodeOf(first, id));
    for (const id of expected.new) expect(nodeOf(next, id)).not.toBe(nodeOf(first, id));
    // Kept or not, each node is what a build without the model before gives,
    // and a node is kept exactly when it draws as the one before.
    expect(next.nodes).toEqual(buildCanvas({ ...base, ...change }).nodes);
    for (const node of next.nodes) {
      const old = first.nodes.find((held) => held.id === node.id)!;
      const alike = JSON.stringify(old) === JSON.stringify(node) && old.data.card === node.data.card;
      expect(node === old).toBe(alike);
    }
  });

  it("a node whose card moved is new", () => {
    const moved: Card = { ...s, posX: 900, posY: 900 };
    const next = buildCanvas({ ...base, cards: [r, a, b, moved], previous: first });
    expect(nodeOf(next, "s")).not.toBe(nodeOf(first, "s"));
    expect(nodeOf(next, "s").position).toEqual({ x: 900, y: 900 });
  });
});
