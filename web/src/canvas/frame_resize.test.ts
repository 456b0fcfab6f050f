// The box a frame's resize stores: never below the least size the frame is
// drawn at, whatever the resizer reported.
import { describe, expect, it, vi } from "vitest";
import type { CardWrites } from "../cards";
import { childrenIndex } from "../cards/card_tree";
import { buildCanvas, type FrameNode } from "./canvas_model";
import { settledFrameBox, type FrameBox } from "./frame_resize";
import { History } from "./history";
import { card, child } from "./testing/cards";
import { historyOperations } from "./use_canvas_history";
import { canvasOperations } from "./use_canvas_operations";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

const FRAME: FrameBox = { x: 100, y: 50, width: 400, height: 300 };
const LEAST = { width: 300, height: 200 };

describe("settledFrameBox", () => {
  const cases: [string, FrameBox, FrameBox][] = [
    ["a larger frame is kept", { x: 100, y: 50, width: 520, height: 410 }, { x: 100, y: 50, width: 520, height: 410 }],
    ["the least size itself is kept", { x: 100, y: 50, width: 300, height: 200 }, { x: 100, y: 50, width: 300, height: 200 }],
    [
      "a corner dragged past the opposite one stops at the least size, the opposite corner in place",
      { x: 100, y: 50, width: -124, height: -222 },
      { x: 100, y: 50, width: 300, height: 200 },
    ],
    [
      "the top-left corner dragged past the bottom-right keeps the bottom and right edges",
      { x: 624, y: 572, width: -124, height: -222 },
      { x: 200, y: 150, width: 300, height: 200 },
    ],
    ["one axis too small, the other kept", { x: 100, y: 50, width: 120, height: 360 }, { x: 100, y: 50, width: 300, height: 360 }],
    ["sizes that are not numbers", { x: 100, y: 50, width: NaN, height: Infinity }, { x: 100, y: 50, width: 300, height: 200 }],
    ["a corner that is not a number", { x: NaN, y: -Infinity, width: 500, height: 250 }, { x: 100, y: 50, width: 500, height: 250 }],
  ];
  it.each(cases)("%s", (_name, reported, expected) => {
    expect(settledFrameBox(FRAME, reported, LEAST)).toEqual(expected);
  });
});

describe("resizing a frame on the canvas", () => {
  it("never sends a size below the one the frame is drawn at least", async () => {
    const cards = [card("g", { isGroup: true, posX: 0, posY: 0 }), child("a", "g", 1), child("b", "g", 2)];
    const model = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
    const frame = model.nodes.find((node): node is FrameNode => node.type === "frame")!;
    const sent: string[] = [];
    const writes = {
      setFrameSize: async (id: string, w: number | null, h: number | null) => void sent.push(`size ${id} ${w} ${h}`),
      setCardPosition: async (id: string, x: number | null, y: number | null) => void sent.push(`position ${id} ${x} ${y}`),
    } as unknown as CardWrites;
    const history = new History();
    const ops = canvasOperations({
      notebookId: "nb",
      cards,
      byId: new Map(cards.map((c) => [c.id, c])),
      kids: childrenIndex(cards),
      links: [],
      model,
      density: "standard",
      writes,
      history: { ...history.state(), ...historyOperations(history, () => {}) },
      selectedId: "g",
      focusedId: null,
      pending: new Set(),
      selectOnCanvas: () => {},
      setFocus: () => {},
      setEditing: () => {},
      refresh: () => {},
    });

    ops.resizeFrame(cards[0]!, -124, -222, 0, 0);
    await Promise.resolve();
    expect(sent).toEqual([`size g ${frame.data.minWidth} ${frame.data.minHeight}`, "position g 0 0"]);
  });
});
