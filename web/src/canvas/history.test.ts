import { describe, expect, it } from "vitest";
import { History, type HistoryStep } from "./history";

/** A step over a shared log, with optional failures and hand-released waits. */
function step(log: string[], label: string, options: { failApply?: boolean; failRevert?: boolean; gate?: Promise<void> } = {}): HistoryStep {
  return {
    label,
    apply: async () => {
      await options.gate;
      if (options.failApply) throw "apply failed";
      log.push("+" + label);
    },
    revert: async () => {
      await options.gate;
      if (options.failRevert) throw "revert failed";
      log.push("-" + label);
    },
  };
}

function gate() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

describe("history", () => {
  it("undoes and redoes in order and publishes the labels", async () => {
    const log: string[] = [];
    const history = new History();
    await history.execute(step(log, "a"));
    await history.execute(step(log, "b"));
    expect(history.state()).toMatchObject({ canUndo: true, canRedo: false, undoLabel: "b", redoLabel: null });
    expect(await history.undo()).toBe(true);
    expect(history.state()).toMatchObject({ undoLabel: "a", redoLabel: "b" });
    expect(await history.redo()).toBe(true);
    expect(log).toEqual(["+a", "+b", "-b", "+b"]);
  });

  it("keeps the newest 100 of 101 steps, and a new step after an undo empties redo", async () => {
    const log: string[] = [];
    const history = new History();
    for (let i = 0; i < 101; i++) history.recordApplied(step(log, "s" + i));
    let undone = 0;
    while (await history.undo()) undone++;
    expect(undone).toBe(100);
    expect(log.at(-1)).toBe("-s1");
    await history.redo();
    await history.execute(step(log, "new"));
    expect(history.state().canRedo).toBe(false);
  });

  it.each([
    ["apply", "execute"],
    ["revert", "undo"],
    ["apply", "redo"],
  ] as const)("a failing %s in %s rejects and leaves the stacks as they were", async (_what, operation) => {
    const log: string[] = [];
    const history = new History();
    const failing = step(log, "x", { failApply: operation !== "undo", failRevert: operation === "undo" });
    if (operation === "execute") {
      await expect(history.execute(failing)).rejects.toBe("apply failed");
      expect(history.state()).toMatchObject({ canUndo: false, busy: false });
      return;
    }
    history.recordApplied(failing);
    if (operation === "redo") {
      history.recordApplied(step(log, "ok"));
      // Make "x" the redo step by undoing it through a working revert.
      const undoable = new History();
      undoable.recordApplied({ ...failing, revert: async () => {} });
      await undoable.undo();
      await expect(undoable.redo()).rejects.toBe("apply failed");
      expect(undoable.state()).toMatchObject({ canUndo: false, canRedo: true, redoLabel: "x", busy: false });
      return;
    }
    await expect(history.undo()).rejects.toBe("revert failed");
    expect(history.state()).toMatchObject({ canUndo: true, undoLabel: "x", canRedo: false, busy: false });
  });

  it("drops every call while a step runs, and does not record what settles after a clear", async () => {
    const log: string[] = [];
    const history = new History();
    const slow = gate();
    const first = history.execute(step(log, "slow", { gate: slow.promise }));
    expect(history.state().busy).toBe(true);
    expect(await history.execute(step(log, "second"))).toBe(false);
    expect(history.recordApplied(step(log, "third"))).toBe(false);
    expect(await history.undo()).toBe(false);
    history.clear();
    slow.open();
    expect(await first).toBe(true);
    expect(log).toEqual(["+slow"]);
    expect(history.state()).toMatchObject({ canUndo: false, busy: false });
  });
});
