// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CardWrites } from "../cards";
import type { Card } from "../ipc/records";
import { makeCard } from "../ipc/testing/make_card";
import { useReaderDeleteUndo } from "./use_reader_delete_undo";

const notices = vi.hoisted(() => [] as { message: string; undo: () => void }[]);
vi.mock("sonner", () => ({
  toast: Object.assign((message: string, options: { action: { onClick: () => void } }) => notices.push({ message, undo: options.action.onClick }), {
    error: vi.fn(),
  }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const cards = [makeCard("a"), makeCard("a-child", { parentCardId: "a" }), makeCard("b")];
let root: Root;
let log: string[];
let selected: string | null;
let deleteFromReader: (card: Card) => Promise<void>;

function Probe({ readerOnly }: { readerOnly: boolean }) {
  const writes = {
    deleteCard: async (id: string) => void log.push("delete " + id),
    restoreCard: async (id: string, childIds: string[]) => void log.push(`restore ${id} [${childIds.join(",")}]`),
  } as unknown as CardWrites;
  deleteFromReader = useReaderDeleteUndo({ writes, allCards: cards, selectedId: selected, setSelectedId: (id) => (selected = id), readerOnly });
  return null;
}

async function deleteCard(id: string, readerOnly = false) {
  await act(async () => {
    root.render(<Probe readerOnly={readerOnly} />);
  });
  await act(() => deleteFromReader(cards.find((c) => c.id === id)!));
}

beforeEach(() => {
  notices.length = 0;
  log = [];
  selected = null;
  root = createRoot(document.createElement("div"));
});

afterEach(() => act(() => root.unmount()));

describe("deleting cards from the reader", () => {
  it("restores, from each notice's Undo, the card that notice was for", async () => {
    selected = "a";
    await deleteCard("a");
    await deleteCard("b");
    expect(selected).toBeNull();
    await act(async () => notices[0]!.undo());
    expect(log).toEqual(["delete a", "delete b", "restore a [a-child]"]);
    expect(selected).toBe("a");
    await act(async () => notices[1]!.undo());
    expect(log.at(-1)).toBe("restore b []");
  });

  it("restores a card once, however often its Undo is pressed", async () => {
    await deleteCard("b");
    await act(async () => {
      notices[0]!.undo();
      notices[0]!.undo();
    });
    await act(async () => notices[0]!.undo());
    expect(log.filter((line) => line.startsWith("restore"))).toEqual(["restore b []"]);
  });

  it("restores the card deleted last with Ctrl+Z in reader-only view", async () => {
    await deleteCard("a", true);
    await deleteCard("b", true);
    await act(async () => void document.dispatchEvent(new KeyboardEvent("keydown", { code: "KeyZ", key: "z", ctrlKey: true, bubbles: true })));
    expect(log.at(-1)).toBe("restore b []");
  });
});
