// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { useCanvasHistory, type CanvasHistory } from "./use_canvas_history";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let seen: CanvasHistory | null = null;

function Canvas({ notebookId }: { notebookId: string }) {
  seen = useCanvasHistory(notebookId, () => {});
  return null;
}

/** Mounts a canvas of the notebook, runs `then` on its history, takes it down. */
async function mounted(notebookId: string, then: (history: CanvasHistory) => Promise<unknown> = async () => {}) {
  const root = createRoot(document.createElement("div"));
  await act(async () => root.render(<Canvas notebookId={notebookId} />));
  await act(async () => void (await then(seen!)));
  const state = { canUndo: seen!.canUndo, undoLabel: seen!.undoLabel };
  await act(async () => root.unmount());
  return state;
}

describe("the canvas's history", () => {
  it("outlives the canvas mounted again for the same notebook (the Map tab shown again), not a canvas of another notebook", async () => {
    const restored: string[] = [];
    const step = { label: "Delete card", apply: async () => null, revert: async () => restored.push("c1") };
    expect(await mounted("n1", (history) => history.execute(step))).toEqual({ canUndo: true, undoLabel: "Delete card" });
    // Back on the Map tab: the deletion can still be undone.
    expect(await mounted("n1")).toEqual({ canUndo: true, undoLabel: "Delete card" });
    await mounted("n1", (history) => history.undo());
    expect(restored).toEqual(["c1"]);
    await mounted("n1", (history) => history.execute(step));
    expect(await mounted("n2")).toEqual({ canUndo: false, undoLabel: null });
    expect(await mounted("n1")).toEqual({ canUndo: false, undoLabel: null });
  });
});
