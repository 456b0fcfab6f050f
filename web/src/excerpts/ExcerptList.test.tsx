// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { click, mount, type Mounted } from "../ui/testing/render";
import { makeCard } from "../ipc/testing/make_card";
import { IpcClient } from "../ipc/client";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { ExcerptList } from "./ExcerptList";

let mounted: Mounted | null = null;
beforeEach(() => installClient(new IpcClient(new FakeTransport())));
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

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
});
