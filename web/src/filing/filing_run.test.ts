import { describe, expect, it } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import type { Card, CardPlacementInput, DocumentSection } from "../ipc/records";
import { planFiling, type FilingPlan } from "./chapter_plan";
import { fileByChapter } from "./filing_run";
import { GroupSlots, NewGroupColumn, gridColumns, gridSlot } from "./filing_slots";

const STANDARD = { nodeWidth: 248, nodeHeight: 128, gapX: 56, gapY: 14 };

describe("slot arithmetic", () => {
  it.each([
    [1, 2],
    [2, 2],
    [3, 3],
    [5, 3],
    [6, 4],
    [10, 4],
    [11, 5],
    [22, 6],
    [23, 7],
    [31, 8],
    [200, 8],
  ])("%i cards take %i columns", (n, c) => {
    expect(gridColumns(n)).toBe(c);
  });

  it("places card i of n from the frame margin, row by row", () => {
    expect([0, 1, 2, 3, 4].map((i) => gridSlot(i, 5, 48, STANDARD))).toEqual([
      { x: 18, y: 48 },
      { x: 322, y: 48 },
      { x: 626, y: 48 },
      { x: 18, y: 190 },
      { x: 322, y: 190 },
    ]);
  });

  it("continues below an existing group's lowest member, batch after batch, sort orders after its last child", () => {
    const slots = new GroupSlots(300, 4, STANDARD);
    expect(slots.take(2)).toEqual([
      { x: 18, y: 442, sortOrder: 5 },
      { x: 322, y: 442, sortOrder: 6 },
    ]);
    expect(slots.take(1)).toEqual([{ x: 18, y: 584, sortOrder: 7 }]);
    expect(new GroupSlots(null, null, STANDARD).take(1)).toEqual([{ x: 18, y: 48, sortOrder: 1 }]);
    expect(new GroupSlots(-100, null, STANDARD).take(1)[0]!.y).toBe(48);
  });

  it("stacks new groups in a column right of the map", () => {
    const column = new NewGroupColumn({ right: 1000, top: -20 }, STANDARD);
    expect(column.next(3)).toEqual({ x: 1112, y: -20 });
    // 66 + one row of 142 + 28
    expect(column.next(1)).toEqual({ x: 1112, y: 216 });
    expect(new NewGroupColumn(null, STANDARD).next(1)).toEqual({ x: 112, y: 0 });
  });
});

// The group commands over an in-memory card list, as the backend applies them.
class FakeBackend {
  cards: Map<string, Card>;
  deleted = new Set<string>();
  calls: string[] = [];
  private seq = 0;
  failOn: string | null = null;
  constructor(cards: Card[]) {
    this.cards = new Map(cards.map((card) => [card.id, { ...card }]));
  }
  private place(members: CardPlacementInput[], groupId?: string) {
    for (const m of members) {
      const card = this.cards.get(m.id)!;
      const parent = m.attachToGroup && groupId ? groupId : (m.parentCardId ?? null);
      const hasPos = m.x !== null && m.y !== null && m.x !== undefined && m.y !== undefined;
      this.cards.set(m.id, { ...card, parentCardId: parent, sortOrder: m.sortOrder, posX: hasPos ? m.x! : null, posY: hasPos ? m.y! : null });
    }
  }
  writes = {
    setGroupActive: async (id: string, active: boolean, members: CardPlacementInput[]) => {
      this.calls.push(`group ${id} ${active}`);
      if (this.failOn === id) throw "database error: disk full";
      if (active) this.deleted.delete(id);
      else this.deleted.add(id);
      this.place(members);
      return null;
    },
    setPlacements: async (members: CardPlacementInput[]) => {
      this.calls.push("place " + members.map((m) => m.id).join(","));
      this.place(members);
      return null;
    },
    createGroup: async (title: string, x: number, y: number, members: CardPlacementInput[]) => {
      const id = "new" + ++this.seq;
      this.calls.push(`create ${title} at ${x},${y}`);
      const group = makeCard(id, { isGroup: true, displayTitle: title, posX: x, posY: y });
      this.cards.set(id, group);
      this.place(members, id);
      return group;
    },
  };
  live(): string[] {
    return [...this.cards.values()]
      .filter((card) => !this.deleted.has(card.id))
      .map((card) => `${card.id}:${card.parentCardId ?? "-"}:${card.sortOrder}:${card.posX ?? "-"},${card.posY ?? "-"}`)
      .sort();
  }
}

const pdf = (page: number) => JSON.stringify({ kind: "pdf", page });
const section = (ord: number, heading: string, pageStart: number): DocumentSection => ({ ord, heading, pageStart, pageEnd: 0, chunks: 1 });

function setUp(cards: Card[], chapters: Map<string, DocumentSection[]>) {
  const planned = planFiling({ scope: cards, cards, chapters, indexStates: [], documentTitles: new Map([["d1", "Book One"], ["d2", "Book Two"]]) });
  if ("stop" in planned) throw new Error(planned.stop);
  const backend = new FakeBackend(cards);
  const context = {
    cards,
    metrics: STANDARD,
    bounds: { right: 500, top: 10 },
    // Absolute: the frame of "big" at y 100, its cards 48 and 190 below its corner.
    nodeY: (id: string) => ({ big: 100, b1: 148, b2: 290 })[id],
    documentTitles: new Map([["d1", "Book One"], ["d2", "Book Two"]]),
  };
  return { plan: planned as FilingPlan, backend, context };
}

describe("filing", () => {
  const twoBooks = () => {
    const cards = [
      makeCard("big", { isGroup: true, displayTitle: "Book One — Heuristics", createdAt: 1 }),
      makeCard("b1", { documentId: "d1", anchor: pdf(5), parentCardId: "big", sortOrder: 1, posX: 18, posY: 48 }),
      makeCard("b2", { documentId: "d1", anchor: pdf(6), parentCardId: "big", sortOrder: 2, posX: 18, posY: 190 }),
      makeCard("small", { isGroup: true, displayTitle: "Heuristics", createdAt: 2 }),
      makeCard("s1", { documentId: "d1", anchor: pdf(7), parentCardId: "small", sortOrder: 1, posX: 18, posY: 48 }),
      makeCard("s1kid", { documentId: "d1", anchor: pdf(7), parentCardId: "s1", sortOrder: 3, posX: 5, posY: 5 }),
      makeCard("loose-h", { documentId: "d1", anchor: pdf(8), posX: 900, posY: 900, sortOrder: 7 }),
      makeCard("loose-other", { documentId: "d2", anchor: pdf(3), sortOrder: 8 }),
    ];
    return setUp(cards, new Map([["d1", [section(0, "Heuristics", 5)]], ["d2", [section(0, "Only chapter", 1)]]]));
  };

  it("merges duplicates, fills reused groups below their cards, creates missing groups titled with their book", async () => {
    const { plan, backend, context } = twoBooks();
    const result = await fileByChapter(plan, context, backend.writes);
    expect(backend.calls).toEqual(["group small false", "place loose-h", "create Book Two — Only chapter at 612,10"]);
    expect(result.summary).toBe("Filed 2 cards; reused 1 groups; created 1; merged 1 duplicates");
    expect(result.step.label).toBe("File 2 cards by chapter");
    // What the view is brought to: the group that took in the duplicate's
    // cards and the reused one (the same here), and the created one.
    expect(result.groupIds).toEqual(["big", "new1"]);
    const card = (id: string) => backend.cards.get(id)!;
    // Below b2 (y 190): the first free row is 190 + 128 + 14 = 332.
    expect([card("s1").parentCardId, card("s1").posY, card("s1").sortOrder]).toEqual(["big", 332, 3]);
    expect([card("s1kid").parentCardId, card("s1kid").posX, card("s1kid").sortOrder]).toEqual(["s1", null, 3]);
    expect([card("loose-h").parentCardId, card("loose-h").posY, card("loose-h").sortOrder]).toEqual(["big", 474, 4]);
    expect([card("loose-other").parentCardId, card("loose-other").posX, card("loose-other").posY]).toEqual(["new1", 18, 48]);
  });

  it("undo puts every card back and removes the created groups; redo files again", async () => {
    const { plan, backend, context } = twoBooks();
    const before = backend.live();
    const result = await fileByChapter(plan, context, backend.writes);
    const after = backend.live();
    await result.step.revert();
    expect(backend.live()).toEqual(before);
    await result.step.apply();
    expect(backend.live()).toEqual(after);
  });

  it("a failure stops where it is and gives no step", async () => {
    const { plan, backend, context } = twoBooks();
    backend.failOn = "small";
    await expect(fileByChapter(plan, context, backend.writes)).rejects.toBe("database error: disk full");
    expect(backend.calls).toEqual(["group small false"]);
  });
});
