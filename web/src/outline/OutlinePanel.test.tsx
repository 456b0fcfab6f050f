// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { byLabel, click, flush, mount, press, type, type Mounted } from "../ui/testing/render";
import { makeCard } from "../ipc/testing/make_card";
import type { Card } from "../ipc/records";
import { OutlinePanel, type OutlinePanelProps } from "./OutlinePanel";

let mounted: Mounted | null = null;
beforeEach(() => {
  // jsdom lays nothing out: give every element a box of 288 × 600 pixels so
  // the virtualiser has rows to render.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(288);
});
afterEach(() => {
  vi.restoreAllMocks();
  mounted?.unmount();
  mounted = null;
});

const cards: Card[] = [
  makeCard("r", { displayTitle: "Root" }),
  makeCard("a", { displayTitle: "Alpha", parentCardId: "r", sortOrder: 1, documentId: "d1" }),
  makeCard("b", { displayTitle: "Beta <img src=x onerror=alert(1)>", parentCardId: "r", sortOrder: 2, collapsed: true }),
  makeCard("b1", { displayTitle: "Hidden needle", parentCardId: "b" }),
];

function props(overrides: Partial<OutlinePanelProps> = {}): OutlinePanelProps {
  return {
    cards,
    selectedCardId: null,
    focusCardId: null,
    busy: false,
    onSelect: vi.fn(),
    onOpenSource: vi.fn(),
    onFocusBranch: vi.fn(),
    onToggleCollapse: vi.fn(),
    onMove: vi.fn(),
    onIndent: vi.fn(),
    onOutdent: vi.fn(),
    onDelete: vi.fn(),
    onClose: vi.fn(),
    ...overrides,
  };
}

const items = () => Array.from(document.querySelectorAll<HTMLElement>("[role=treeitem]"));
const describeItems = () => items().map((item) => [item.textContent, item.getAttribute("aria-level"), item.getAttribute("aria-expanded")]);

describe("outline panel", () => {
  it("lists the tree with levels and expanded states, titles as text", async () => {
    mounted = mount(<OutlinePanel {...props()} />);
    await flush();
    expect(byLabel(document.body, "Notebook outline").textContent).toContain("Outline4");
    expect(describeItems()).toEqual([
      ["Root", "1", "true"],
      ["Alpha", "2", null],
      ["Beta <img src=x onerror=alert(1)>", "2", "false"],
    ]);
    expect(document.querySelector("[role=tree] img")).toBeNull();
  });

  it("finds through collapsed branches and highlights, then Escape clears and Escape again closes", async () => {
    const p = props();
    mounted = mount(<OutlinePanel {...p} />);
    const find = byLabel(document.body, "Find in outline") as HTMLInputElement;
    type(find, "NEEDLE");
    await flush();
    expect(describeItems()).toEqual([
      ["Root", "1", "true"],
      ["Beta <img src=x onerror=alert(1)>", "2", "true"],
      ["Hidden needle", "3", null],
    ]);
    expect(document.querySelector("mark")!.textContent).toBe("needle");
    press(find, "Escape");
    expect(find.value).toBe("");
    expect(p.onClose).not.toHaveBeenCalled();
    press(find, "Escape");
    expect(p.onClose).toHaveBeenCalledOnce();
    type(find, "zzz");
    await flush();
    expect(document.querySelector("[data-testid=outline-scroller]")!.textContent).toBe("No matching cards");
  });

  it("walks with the arrows, selecting each card, and asks for tree changes unless busy", async () => {
    const p = props({ selectedCardId: "r" });
    mounted = mount(<OutlinePanel {...p} />);
    await flush();
    press(items()[0]!, "ArrowDown");
    expect(p.onSelect).toHaveBeenLastCalledWith(cards[1]);
    press(items()[1]!, "Tab");
    expect(p.onIndent).toHaveBeenCalledWith(cards[1]);
    press(items()[2]!, "ArrowRight");
    expect(p.onToggleCollapse).toHaveBeenCalledWith(cards[2]);
    press(items()[1]!, "ArrowLeft");
    expect(p.onSelect).toHaveBeenLastCalledWith(cards[0]);
    mounted.rerender(<OutlinePanel {...p} busy={true} />);
    press(items()[1]!, "Delete");
    press(items()[1]!, "ArrowUp", { altKey: true });
    expect(p.onDelete).not.toHaveBeenCalled();
    expect(p.onMove).not.toHaveBeenCalled();
  });

  it("double-click opens a card's source; a focus request focuses its row", async () => {
    const p = props({ focusCardId: "a" });
    mounted = mount(<OutlinePanel {...p} />);
    await flush();
    expect(document.activeElement?.textContent).toBe("Alpha");
    act(() => {
      items()[1]!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    });
    expect(p.onOpenSource).toHaveBeenCalledWith(cards[1]);
    click(byLabel(document.body, "Close outline"));
    expect(p.onClose).toHaveBeenCalledOnce();
  });

  it("an empty notebook says so", async () => {
    mounted = mount(<OutlinePanel {...props({ cards: [] })} />);
    await flush();
    expect(document.querySelector("[data-testid=outline-scroller]")!.textContent).toBe("No cards yet");
  });
});
