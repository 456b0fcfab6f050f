// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, mount, type Mounted } from "../ui/testing/render";
import { makeCard } from "../ipc/testing/make_card";
import { IpcClient } from "../ipc/client";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { ExcerptList } from "./ExcerptList";

let mounted: Mounted | null = null;
beforeEach(() => {
  installClient(new IpcClient(new FakeTransport()));
  // jsdom lays nothing out: give the list a view of 320 × 600 pixels and
  // every row it measures a height of 96.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(320);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(ROW);
});
afterEach(() => {
  vi.restoreAllMocks();
  mounted?.unmount();
  mounted = null;
});

const ROW = 96;
const pdfCard = (id: string, documentId: string, page: number) =>
  makeCard(id, { documentId, excerptText: "Passage " + id, anchor: JSON.stringify({ kind: "pdf", page }) });

describe("excerpt list", () => {
  it("shows each entry's lines as text, the title only when one is set", () => {
    const onCardClick = vi.fn();
    const cards = [
      makeCard("a", { displayTitle: "<b>Title</b>", excerptText: "<script>x()</script>", noteMd: "**note**", anchor: '{"kind":"pdf","page":4}' }),
      makeCard("b", { excerptText: "Only text", noteMd: "derived title" }),
    ];
    const tags = [{ cardId: "a", tagId: "t", name: "<i>tag</i>" }];
    mounted = mount(<ExcerptList cards={cards} cardTags={tags} selectedCardId="b" onCardClick={onCardClick} />);
    const entries = mounted.container.querySelectorAll<HTMLButtonElement>("[data-testid=excerpt-entry]");
    expect(entries[0]!.textContent).toBe("<b>Title</b><script>x()</script>notep.4#<i>tag</i>");
    expect(mounted.container.querySelector("script, b, i")).toBeNull();
    expect(entries[1]!.querySelector(".font-semibold")).toBeNull();
    expect(entries[1]!.getAttribute("aria-pressed")).toBe("true");
    click(entries[1]!);
    expect(onCardClick).toHaveBeenCalledWith(cards[1]);
  });

  it("with no cards invites the first excerpt", () => {
    mounted = mount(<ExcerptList cards={[]} cardTags={[]} onCardClick={vi.fn()} />);
    expect(mounted.container.textContent).toBe("Select text in the document to create your first excerpt");
  });

  it("puts only the entries near the view in the page, however many cards it is given", () => {
    const cards = Array.from({ length: 20_000 }, (_, i) => pdfCard("c" + i, "d1", 20_000 - i));
    mounted = mount(<ExcerptList cards={cards} cardTags={[]} onCardClick={vi.fn()} />);
    const entries = mounted.container.querySelectorAll<HTMLElement>("[data-testid=excerpt-entry]");
    expect(entries.length).toBeGreaterThan(0);
    expect(entries.length).toBeLessThan(40);
    expect(entries[0]!.dataset.cardId).toBe("c19999");
  });

  it("keeps the head of the section under the top of the view pinned there", async () => {
    const documents = [
      { id: "d1", title: "First book" },
      { id: "d2", title: "Second book" },
    ];
    const cards = [...Array.from({ length: 300 }, (_, i) => pdfCard("a" + i, "d1", i + 1)), ...Array.from({ length: 300 }, (_, i) => pdfCard("b" + i, "d2", i + 1))];
    mounted = mount(<ExcerptList cards={cards} cardTags={[]} documents={documents} onCardClick={vi.fn()} />);
    const heads = () => [...mounted!.container.querySelectorAll<HTMLElement>("h3")].map((head) => [head.textContent, head.style.position]);
    expect(heads()).toEqual([["First book300", "sticky"]]);

    const list = mounted.container.querySelector<HTMLElement>("[data-testid=excerpt-list]")!;
    await act(async () => {
      list.scrollTop = ROW * 450;
      list.dispatchEvent(new Event("scroll"));
    });
    expect(heads()).toEqual([["Second book300", "sticky"]]);
    const shown = [...mounted.container.querySelectorAll<HTMLElement>("[data-testid=excerpt-entry]")].map((entry) => entry.dataset.cardId);
    expect(shown.every((id) => id!.startsWith("b"))).toBe(true);
  });
});
