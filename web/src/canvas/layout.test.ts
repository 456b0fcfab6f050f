import { describe, expect, it } from "vitest";
import type { CanvasDensity } from "../ipc/records";
import { childrenIndex, descendantsOf } from "../cards/card_tree";
import { ancestorsOf, buildCanvas, cardsInScope } from "./canvas_model";
import { DENSITIES } from "./density";
import { layoutTree, looseColumns, type LayoutItem } from "./layout";
import { card, child } from "./testing/cards";

const item = (id: string, parentId: string | null, sortOrder = 1, extra: Partial<LayoutItem> = {}): LayoutItem => ({
  id,
  parentId,
  sortOrder,
  collapsed: false,
  manual: null,
  ...extra,
});

describe("loose-root grid", () => {
  it.each([
    [1, 2], [2, 2], [3, 3], [5, 3], [6, 4], [10, 4], [11, 5], [15, 5], [16, 6], [22, 6], [23, 7], [30, 7], [31, 8], [500, 8],
  ])("%i loose roots make %i columns", (count, columns) => {
    expect(looseColumns(count)).toBe(columns);
  });

  it("lays five childless roots out in two rows of three columns", () => {
    const { positions } = layoutTree(["a", "b", "c", "d", "e"].map((id, i) => item(id, null, i)));
    expect([...positions.values()]).toEqual([
      { x: 0, y: 0 }, { x: 304, y: 0 }, { x: 608, y: 0 },
      { x: 0, y: 142 }, { x: 304, y: 142 },
    ]);
  });
});

describe("tree layout per density", () => {
  it.each<[CanvasDensity]>([["compact"], ["standard"], ["study"]])("%s: a parent centred on its two leaves", (density) => {
    const { nodeWidth: W, nodeHeight: H, gapX: GX, gapY: GY } = DENSITIES[density];
    const { positions } = layoutTree([item("p", null), item("a", "p", 1), item("b", "p", 2)], density);
    expect(positions.get("a")).toEqual({ x: W + GX, y: 0 });
    expect(positions.get("b")).toEqual({ x: W + GX, y: H + GY });
    expect(positions.get("p")).toEqual({ x: 0, y: (H + GY) / 2 });
  });

  it("matches the standard figures: children at x 304, y 0 and 142; parent at y 71", () => {
    const { positions } = layoutTree([item("p", null), item("b", "p", 2), item("a", "p", 1)]);
    expect(positions.get("a")).toEqual({ x: 304, y: 0 });
    expect(positions.get("b")).toEqual({ x: 304, y: 142 });
    expect(positions.get("p")).toEqual({ x: 0, y: 71 });
  });

  it("orders siblings by sort order, ties by id", () => {
    const { positions } = layoutTree([item("p", null), item("z", "p", 1), item("m", "p", 1), item("a", "p", 2)]);
    expect(positions.get("m")!.y).toBeLessThan(positions.get("z")!.y);
    expect(positions.get("z")!.y).toBeLessThan(positions.get("a")!.y);
  });

  it("starts the loose grid three gaps below one tree", () => {
    const { positions } = layoutTree([item("p", null, 1), item("c", "p"), item("x", null, 2), item("y", null, 3), item("z", null, 4)]);
    const H = 128;
    const GY = 14;
    expect(positions.get("x")).toEqual({ x: 0, y: H + 3 * GY });
    expect(positions.get("z")).toEqual({ x: 608, y: H + 3 * GY });
  });

  it("places a collapsed card as a leaf and hides its descendants; a collapsed root joins the loose grid", () => {
    const result = layoutTree([
      item("r", null, 1, { collapsed: true }),
      item("r1", "r"),
      item("r11", "r1"),
      item("t", null, 2),
      item("t1", "t", 1, { collapsed: true }),
      item("t11", "t1"),
    ]);
    expect([...result.hidden].sort()).toEqual(["r1", "r11", "t11"]);
    expect(result.positions.has("r1")).toBe(false);
    expect(result.positions.get("t1")).toEqual({ x: 304, y: 0 });
    // t is the only tree root; r goes to the grid below it.
    expect(result.positions.get("r")).toEqual({ x: 0, y: 128 + 3 * 14 });
  });

  it("moves a manual card's subtree with it, while a child's own position stays", () => {
    const { positions } = layoutTree([
      item("p", null, 1, { manual: { x: 1000, y: 500 } }),
      item("a", "p", 1),
      item("b", "p", 2, { manual: { x: -50, y: -60 } }),
      item("b1", "b", 1),
    ]);
    expect(positions.get("p")).toEqual({ x: 1000, y: 500 });
    expect(positions.get("a")).toEqual({ x: 1304, y: 500 - 71 });
    expect(positions.get("b")).toEqual({ x: -50, y: -60 });
    expect(positions.get("b1")).toEqual({ x: 254, y: -60 });
  });

  it("keeps manual positions when the density changes", () => {
    for (const density of ["compact", "study"] as const) {
      const { positions } = layoutTree([item("p", null), item("a", "p", 1, { manual: { x: 7, y: 9 } })], density);
      expect(positions.get("a")).toEqual({ x: 7, y: 9 });
    }
  });

  it("finishes on a parent loop and still places every card of it", () => {
    const { positions } = layoutTree([item("a", "b"), item("b", "c"), item("c", "a"), item("d", "d")]);
    expect([...positions.keys()].sort()).toEqual(["a", "b", "c", "d"]);
  });

  it("cuts a parent loop at its first card in sibling order, which then carries the rest of the loop", () => {
    const { positions } = layoutTree([item("b", "c"), item("a", "b"), item("c", "a"), item("d", "d")]);
    expect(positions.get("a")).toEqual({ x: 0, y: 0 });
    expect(positions.get("c")).toEqual({ x: 304, y: 0 });
    expect(positions.get("b")).toEqual({ x: 608, y: 0 });
    expect(positions.get("d")).toEqual({ x: 0, y: 128 + 3 * 14 });
  });

  it("takes roots in sibling order whatever the order of the list; positions list the visible cards in list order", () => {
    const cards = [card("z", { sortOrder: 3 }), card("y", { sortOrder: 1, collapsed: true }), child("y1", "y", 1), card("x", { sortOrder: 2 })];
    const { absolute } = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    expect([...absolute]).toEqual([
      ["z", { x: 608, y: 0 }],
      ["y", { x: 0, y: 0 }],
      ["x", { x: 304, y: 0 }],
    ]);
    expect([absolute.size, absolute.has("y1"), absolute.has("x")]).toEqual([3, false, true]);
  });
});

describe("scope", () => {
  it("takes the focused card and its descendants; a card whose parent is out of scope is a root", () => {
    const cards = [card("r"), child("a", "r", 1), child("a1", "a", 1), child("b", "r", 2)];
    expect(cardsInScope(cards, "a").map((c) => c.id)).toEqual(["a", "a1"]);
    const model = buildCanvas({ cards, links: [], focusedId: "a", density: "standard" });
    expect(model.absolute.get("a")).toEqual({ x: 0, y: 0 });
  });

  it("walks a parent loop once: descendants, ancestors, frames", () => {
    const cards = [child("a", "c", 1, { isGroup: true }), child("b", "a", 1), child("c", "b", 1), card("r", { sortOrder: 2 })];
    const kids = childrenIndex(cards);
    expect(descendantsOf("a", kids).map((c) => c.id)).toEqual(["b", "c"]);
    expect(ancestorsOf("a", new Map(cards.map((c) => [c.id, c]))).map((c) => c.id)).toEqual(["c", "b"]);
    const model = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    expect(model.nodes.map((n) => n.id).sort()).toEqual(["a", "b", "c", "r"]);
  });

  it("stops at a card it has seen when the stored parents loop", () => {
    const cards = [child("a", "c", 1), child("b", "a", 1), child("c", "b", 1)];
    expect(cardsInScope(cards, "a").map((c) => c.id).sort()).toEqual(["a", "b", "c"]);
    const model = buildCanvas({ cards, links: [], focusedId: "a", density: "standard" });
    expect(model.nodes).toHaveLength(3);
  });
});

describe("frames", () => {
  const group = (fields = {}) => card("g", { isGroup: true, displayTitle: "Group", ...fields });

  it("sizes a frame of two members to its minimum; a stored smaller width loses", () => {
    const cards = [group({ posX: 100, posY: 100, frameW: 50, frameH: 900 }), child("a", "g", 1, { posX: 18, posY: 48 }), child("b", "g", 2, { posX: 18, posY: 200 })];
    const model = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    const frame = model.nodes.find((n) => n.id === "g")!;
    expect(frame.type).toBe("frame");
    expect(frame.position).toEqual({ x: 100, y: 100 });
    expect(frame.data.minWidth).toBe(18 + 248 + 18);
    expect(frame.data.minHeight).toBe(200 + 128 + 18);
    expect(frame.width).toBe(284);
    expect(frame.height).toBe(900);
    const a = model.nodes.find((n) => n.id === "a")!;
    expect(a.parentId).toBe("g");
    expect(a.position).toEqual({ x: 18, y: 48 });
    expect(model.edges.filter((e) => e.id.startsWith("tree:"))).toEqual([]);
  });

  it("keeps the subtree of a positioned member inside its frame", () => {
    const cards = [group({ posX: 500, posY: 300 }), child("a", "g", 1, { posX: 18, posY: 48 }), child("b", "a", 1)];
    const model = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    const b = model.nodes.find((n) => n.id === "b")!;
    expect(b.parentId).toBe("g");
    expect(b.position).toEqual({ x: 18 + 304, y: 48 });
    expect(model.absolute.get("b")).toEqual({ x: 500 + 322, y: 348 });
    expect(model.edges.map((e) => e.id)).toEqual(["tree:b"]);
  });

  it("draws a nested active group as a card inside the outer frame, and a collapsed group as a card", () => {
    const cards = [
      group(),
      child("inner", "g", 1, { isGroup: true }),
      child("x", "inner", 1),
      card("h", { isGroup: true, collapsed: true, sortOrder: 2 }),
      child("y", "h", 1),
    ];
    const model = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    const byId = new Map(model.nodes.map((n) => [n.id, n]));
    expect(byId.get("g")!.type).toBe("frame");
    expect(byId.get("inner")!.type).toBe("card");
    expect(byId.get("inner")!.parentId).toBe("g");
    expect(byId.get("x")!.parentId).toBe("g");
    expect(byId.get("h")!.type).toBe("card");
    expect(byId.has("y")).toBe(false);
    expect(byId.get("g")!.data).toMatchObject({ memberCount: 2 });
  });
});

describe("edges and node data", () => {
  it("draws a link only when both ends are visible, with its label", () => {
    const cards = [card("a", { sortOrder: 1 }), card("b", { collapsed: true, sortOrder: 2 }), child("b1", "b", 1)];
    const links = [
      { fromCardId: "a", toCardId: "b1", label: null },
      { fromCardId: "a", toCardId: "b", label: "supports" },
    ];
    const model = buildCanvas({ cards, links, focusedId: null, density: "standard" });
    expect(model.edges.map((e) => [e.id, e.label])).toEqual([["link:a:b", "supports"]]);
  });

  it("fills source titles only for a notebook of two documents, and dims cards without the active tag", () => {
    const cards = [card("a", { documentId: "d1" }), card("b", { documentId: "d2" }), card("c")];
    const model = buildCanvas({
      cards,
      links: [],
      focusedId: null,
      density: "standard",
      tagNames: new Map([["a", ["keep"]]]),
      dimTag: "keep",
      documentTitles: new Map([["d1", "One"], ["d2", "Two"]]),
    });
    const data = new Map(model.nodes.map((n) => [n.id, n]));
    expect(data.get("a")!.data).toMatchObject({ sourceTitle: "One", dimmed: false });
    expect(data.get("b")!.data).toMatchObject({ sourceTitle: "Two", dimmed: true });
    expect(data.get("c")!.data).toMatchObject({ sourceTitle: null });
    const single = buildCanvas({ cards: [card("a", { documentId: "d1" })], links: [], focusedId: null, density: "standard", documentTitles: new Map([["d1", "One"]]) });
    expect(single.nodes[0]!.data).toMatchObject({ sourceTitle: null });
  });
});
