import { describe, expect, it } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import type { Card } from "../ipc/records";
import { outlineKeyAction, outlineFitOptions } from "./outline_keys";
import { buildOutlineIndex, findRange, flattenOutline, type OutlineRow } from "./outline_rows";

const shape = (rows: OutlineRow[]) => rows.map((row) => "  ".repeat(row.depth) + row.card.id + (row.hasChildren ? "+" : ""));
const flat = (cards: Card[], find = "") => shape(flattenOutline(buildOutlineIndex(cards), find));

// root ─┬─ a ── a1 (deep)
//       └─ b (collapsed) ── b1 "Needle here"
const tree = [
  makeCard("root", { displayTitle: "Root", sortOrder: 0 }),
  makeCard("b", { displayTitle: "Bee", parentCardId: "root", sortOrder: 2, collapsed: true }),
  makeCard("a", { displayTitle: "Ay", parentCardId: "root", sortOrder: 1 }),
  makeCard("a1", { displayTitle: "Deep", parentCardId: "a", sortOrder: 0 }),
  makeCard("b1", { displayTitle: "Needle here", parentCardId: "b", sortOrder: 0 }),
];

describe("outline flattening", () => {
  it("walks depth first in sibling order and keeps collapsed branches shut", () => {
    expect(flat(tree)).toEqual(["root+", "  a+", "    a1", "  b+"]);
  });

  it("orders siblings by sort order, then creation time, then id", () => {
    const cards = [
      makeCard("z", { sortOrder: 1, createdAt: 5 }),
      makeCard("y", { sortOrder: 1, createdAt: 5 }),
      makeCard("x", { sortOrder: 1, createdAt: 9 }),
      makeCard("w", { sortOrder: 0, createdAt: 99 }),
    ];
    expect(flat(cards)).toEqual(["w", "y", "z", "x"]);
  });

  it("a find text shows a match deep in a collapsed branch with all its ancestors, branch open", () => {
    const rows = flattenOutline(buildOutlineIndex(tree), "  NEEDLE ");
    expect(shape(rows)).toEqual(["root+", "  b+", "    b1"]);
  });

  it("finds by the card title rule: a note's words without their marks", () => {
    const cards = [makeCard("n", { noteMd: "**bold** words" }), makeCard("m", { excerptText: "other" })];
    expect(flat(cards, "bold words")).toEqual(["n"]);
    expect(flat(cards, "nothing")).toEqual([]);
  });

  it("a card whose parent is not given is a root; a parent loop is listed once, as its own tree", () => {
    const cards = [
      makeCard("orphan", { parentCardId: "gone", sortOrder: 1 }),
      makeCard("p", { parentCardId: "q", sortOrder: 0, createdAt: 1 }),
      makeCard("q", { parentCardId: "p", sortOrder: 0, createdAt: 2 }),
    ];
    expect(flat(cards)).toEqual(["orphan", "p+", "  q+"]);
  });

  it("highlights where the find text lies", () => {
    expect(findRange("Needle here", " needle")).toEqual([0, 6]);
    expect(findRange("Needle here", "")).toBeNull();
    expect(findRange("Needle here", "x")).toBeNull();
  });
});

describe("outline keys", () => {
  const rows = flattenOutline(buildOutlineIndex(tree), "");
  // rows: root(0) a(1) a1(2) b(3, collapsed)
  it.each([
    ["Down", { key: "ArrowDown" }, 1, { kind: "go", index: 2 }],
    ["Up", { key: "ArrowUp" }, 1, { kind: "go", index: 0 }],
    ["Home", { key: "Home" }, 2, { kind: "go", index: 0 }],
    ["End", { key: "End" }, 0, { kind: "go", index: 3 }],
    ["Down past the end is clamped when going", { key: "ArrowDown" }, 3, { kind: "go", index: 4 }],
    ["Alt+Up", { key: "ArrowUp", altKey: true }, 1, { kind: "move", delta: -1 }],
    ["Alt+Down", { key: "ArrowDown", altKey: true }, 1, { kind: "move", delta: 1 }],
    ["Tab", { key: "Tab" }, 1, { kind: "indent" }],
    ["Shift+Tab", { key: "Tab", shiftKey: true }, 1, { kind: "outdent" }],
    ["Left on an expanded parent collapses it", { key: "ArrowLeft" }, 1, { kind: "toggle" }],
    ["Left on a leaf goes to its parent", { key: "ArrowLeft" }, 2, { kind: "go", index: 1 }],
    ["Left on a collapsed card goes to its parent", { key: "ArrowLeft" }, 3, { kind: "go", index: 0 }],
    ["Right on a collapsed parent expands it", { key: "ArrowRight" }, 3, { kind: "toggle" }],
    ["Right on an expanded parent goes into it", { key: "ArrowRight" }, 0, { kind: "go", index: 1 }],
    ["Right on a leaf does nothing", { key: "ArrowRight" }, 2, { kind: "none" }],
    ["Delete", { key: "Delete" }, 2, { kind: "delete" }],
    ["Enter", { key: "Enter" }, 2, { kind: "select" }],
  ])("%s", (_name, key, index, expected) => {
    expect(outlineKeyAction(key, rows, index, false, false)).toEqual(expected);
  });

  it("with a find text, Left and Right only move; while busy, no change to the tree", () => {
    expect(outlineKeyAction({ key: "ArrowLeft" }, rows, 1, true, false)).toEqual({ kind: "go", index: 0 });
    expect(outlineKeyAction({ key: "ArrowRight" }, rows, 3, true, false)).toEqual({ kind: "none" });
    for (const key of [{ key: "ArrowUp", altKey: true }, { key: "Tab" }, { key: "Tab", shiftKey: true }, { key: "Delete" }]) {
      expect(outlineKeyAction(key, rows, 1, false, true)).toEqual({ kind: "none" });
    }
    expect(outlineKeyAction({ key: "ArrowDown" }, rows, 1, false, true)).toEqual({ kind: "go", index: 2 });
  });

  it("fits the view on a selected card within readable zoom", () => {
    expect(outlineFitOptions(0.5, false)).toEqual({ padding: 0.8, minZoom: 0.7, maxZoom: 0.95, duration: 180 });
    expect(outlineFitOptions(1.4, true)).toEqual({ padding: 0.8, minZoom: 0.7, maxZoom: 1.4, duration: 0 });
  });
});
