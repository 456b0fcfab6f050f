// Deleting several cards from the canvas: how often the canvas is told of
// the history's state (each time draws the whole map again), and that every
// card still has its own undo step.
import { describe, expect, it, vi } from "vitest";
import type { CardWrites } from "../cards";
import type { Card } from "../ipc/records";
import { childrenIndex } from "../cards/card_tree";
import { buildCanvas } from "./canvas_model";
import { History } from "./history";
import { card, child } from "./testing/cards";
import { historyOperations } from "./use_canvas_history";
import { canvasOperations } from "./use_canvas_operations";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

function setUp(cards: Card[], failing: Set<string> = new Set()) {
  const log: string[] = [];
  let batches = 0;
  const writes = {
    batch: async <T>(run: () => Promise<T>) => {
      batches++;
      return run();
    },
    deleteCard: async (id: string) => {
      if (failing.has(id)) throw new Error("no " + id);
      log.push("delete " + id);
    },
    restoreCard: async (id: string, childIds: string[]) => void log.push("restore " + id + (childIds.length ? " with " + childIds.join(",") : "")),
  } as unknown as CardWrites;
  const history = new History();
  let published = 0;
  history.subscribe(() => published++);
  const errors: unknown[] = [];
  const operations = historyOperations(history, (error) => errors.push(error));
  const selected: (string | null)[] = [];
  const ops = canvasOperations({
    notebookId: "nb",
    cards,
    byId: new Map(cards.map((c) => [c.id, c])),
    kids: childrenIndex(cards),
    links: [],
    model: buildCanvas({ cards, links: [], focusedId: null, density: "standard" }),
    density: "standard",
    writes,
    history: { ...history.state(), ...operations },
    selectedId: "b",
    focusedId: null,
    pending: new Set(),
    selectOnCanvas: (id) => selected.push(id),
    setFocus: () => {},
    setEditing: () => {},
    refresh: () => {},
  });
  return { ops, history, operations, log, errors, selected, published: () => published, batches: () => batches };
}

const TWELVE = Array.from({ length: 12 }, (_, i) => card("c" + i, { sortOrder: i }));

describe("deleting several cards", () => {
  it("tells the canvas twice in all, reads once, and undoes one card per step", async () => {
    const cards = [card("a"), card("b", { sortOrder: 2 }), child("b1", "b", 1), ...TWELVE];
    const { ops, history, operations, log, selected, published, batches } = setUp(cards);
    await ops.deleteCards(["a", "b", "b1", ...TWELVE.map((c) => c.id)]);
    // b1 goes with its parent; the selected card is cleared.
    expect(log).toEqual(["delete a", "delete b", ...TWELVE.map((c) => "delete " + c.id)]);
    expect(selected).toEqual([null]);
    expect(batches()).toBe(1);
    expect(published()).toBe(2);
    expect(history.state()).toMatchObject({ busy: false, undoLabel: "Delete card" });

    log.length = 0;
    await operations.undo();
    expect(log).toEqual(["restore c11"]);
    for (let i = 0; i < 13; i++) await operations.undo();
    expect(log.slice(-2)).toEqual(["restore b with b1", "restore a"]);
    expect(selected.at(-1)).toBe("b");
    expect(history.state().canUndo).toBe(false);
  });

  it("reports a failed deletion and goes on with the others, and nothing else runs meanwhile", async () => {
    const cards = [card("a"), card("b", { sortOrder: 2 }), card("c", { sortOrder: 3 })];
    const { ops, history, operations, log, errors, selected } = setUp(cards, new Set(["b"]));
    const running = ops.deleteCards(["a", "b", "c"]);
    expect(await operations.execute({ label: "Other", apply: async () => void log.push("other"), revert: async () => {} })).toBe(false);
    await running;
    expect(log).toEqual(["delete a", "delete c"]);
    expect(errors).toHaveLength(1);
    // The failed card's selection comes back.
    expect(selected).toEqual([null, "b"]);
    let steps = 0;
    while (await operations.undo()) steps++;
    expect(steps).toBe(2);
    expect(history.state().busy).toBe(false);
  });
});
