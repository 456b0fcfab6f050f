// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Card } from "../ipc/records";
import { makeCard } from "../ipc/testing/make_card";
import { useReaderCardEditor } from "./ReaderCardEditor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let editor: ReturnType<typeof useReaderCardEditor>;

function Probe({ cards }: { cards: Card[] }) {
  editor = useReaderCardEditor(cards);
  return null;
}
const show = (cards: Card[]) => act(() => root.render(<Probe cards={cards} />));
const shownTitle = () => (editor.editing ? (editor.editing.card.displayTitle ?? "") : null);

beforeEach(() => {
  root = createRoot(document.createElement("div"));
});
afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

describe("the reader's card editor", () => {
  it("shows a card just created before the list holds it, then the list's copy, and closes when it leaves the list", () => {
    const created = makeCard("new", { displayTitle: "as created" });
    show([]);
    act(() => editor.openEditor(created, { x: 10, y: 20 }));
    expect(shownTitle()).toBe("as created");
    show([]);
    expect(shownTitle()).toBe("as created");
    show([makeCard("new", { displayTitle: "as stored" })]);
    expect(shownTitle()).toBe("as stored");
    expect(editor.editing?.point).toEqual({ x: 10, y: 20 });
    // Deleted elsewhere, or filtered away: nothing left to edit.
    show([makeCard("other")]);
    expect(editor.editing).toBeNull();
  });

  it("a press it cannot see closes the editor then shown, not one the same click opened", () => {
    vi.useFakeTimers();
    const first = makeCard("a", { displayTitle: "first" });
    const second = makeCard("b", { displayTitle: "second" });
    show([first, second]);
    act(() => editor.openEditor(first, { x: 1, y: 1 }));
    act(() => {
      editor.dismissSoon();
      editor.openEditor(second, { x: 2, y: 2 });
    });
    act(() => vi.runAllTimers());
    expect(shownTitle()).toBe("second");
    act(() => editor.dismissSoon());
    act(() => vi.runAllTimers());
    expect(editor.editing).toBeNull();
  });
});
