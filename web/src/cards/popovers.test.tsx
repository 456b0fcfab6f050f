// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import type { CardTag } from "../ipc/records";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { CardEditPopover, editPatch } from "./CardEditPopover";
import { InboxMenu } from "./InboxMenu";
import { PeekPopover } from "./PeekPopover";
import { byLabel, click, flush, mount, press, type, type Mounted } from "../ui/testing/render";
import { tagCounts } from "./tag_counts";
import { settleBeforeClose } from "../lib/window_closing";
import { makeCard } from "../ipc/testing/make_card";

let transport: FakeTransport;
let mounted: Mounted | null = null;
const sentCommands = () => transport.sent.map((call) => call.cmd);

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const point = { x: 100, y: 100 };

describe("card edit popover", () => {
  const card = makeCard("c1", { displayTitle: "Title", noteMd: "Note", excerptText: "The passage", color: "green" });

  async function open(onSave = vi.fn(), onClose = vi.fn()) {
    mounted = mount(<CardEditPopover card={card} notebookId="n1" point={point} onSave={onSave} onDelete={vi.fn()} onClose={onClose} />);
    mounted.client.setQueryData(["tags", "n1"], [
      { cardId: "c1", tagId: "t1", name: "bias" },
      { cardId: "c2", tagId: "t2", name: "other" },
    ] satisfies CardTag[]);
    await flush();
    return { onSave, onClose, root: document.body };
  }

  it("opens on the note, with the card's texts and its own tags only", async () => {
    const { root } = await open();
    expect(document.activeElement).toBe(byLabel(root, "Note"));
    expect((byLabel(root, "Card title") as HTMLInputElement).value).toBe("Title");
    expect(root.textContent).toContain("The passage");
    expect(root.textContent).toContain("#bias");
    expect(root.textContent).not.toContain("#other");
    expect(byLabel(root, "green marker").getAttribute("aria-pressed")).toBe("true");
  });

  it("closing with nothing changed sends nothing; a changed field is saved once, on blur", async () => {
    const { root, onSave, onClose } = await open();
    press(byLabel(root, "Note"), "Escape");
    expect(onClose).toHaveBeenCalledOnce();
    expect(onSave).not.toHaveBeenCalled();
    mounted!.unmount();

    const second = await open();
    const title = byLabel(second.root, "Card title") as HTMLInputElement;
    type(title, "New title");
    act(() => title.focus());
    act(() => title.blur());
    expect(second.onSave.mock.calls).toEqual([[{ displayTitle: "New title" }]]);
    press(byLabel(second.root, "Note"), "Escape");
    expect(second.onSave).toHaveBeenCalledOnce();
  });

  it("a note being typed when the window closes is saved", async () => {
    const { root, onSave } = await open();
    const note = byLabel(root, "Note") as HTMLTextAreaElement;
    act(() => note.focus());
    type(note, "Typed, then the window closed");
    await act(() => settleBeforeClose());
    expect(onSave.mock.calls).toEqual([[{ noteMd: "Typed, then the window closed" }]]);
  });

  it("a colour swatch saves the colour; the tag field sends the name as typed and empties", async () => {
    const { root, onSave } = await open();
    click(byLabel(root, "purple marker"));
    expect(onSave).toHaveBeenCalledWith({ color: "purple" });
    expect(byLabel(root, "purple marker").getAttribute("aria-pressed")).toBe("true");
    const tagField = byLabel(root, "Add tag") as HTMLInputElement;
    type(tagField, "   ");
    press(tagField, "Enter");
    expect(sentCommands()).not.toContain("tag_card");
    type(tagField, " Heuristics ");
    press(tagField, "Enter");
    await flush();
    expect(transport.last("tag_card").args).toEqual({ cardId: "c1", name: " Heuristics " });
    expect(tagField.value).toBe("");
    click(byLabel(root, "Remove tag bias"));
    await flush();
    expect(transport.last("untag_card").args).toEqual({ cardId: "c1", tagId: "t1" });
  });

  it("the review switch waits for the state, then flips it", async () => {
    const { root } = await open();
    const toggle = root.querySelector<HTMLButtonElement>("[role=switch]")!;
    expect(toggle.disabled).toBe(true);
    await flush();
    act(() => transport.last("get_review_state").answer({ seq: 0, ok: true, value: { cardId: "c1", suspended: true } }));
    await flush();
    expect(toggle.disabled).toBe(false);
    expect(toggle.textContent).toContain("Add to review");
    click(toggle);
    await flush();
    expect(transport.last("set_review_suspended").args).toEqual({ cardId: "c1", suspended: false });
    expect(toggle.disabled).toBe(true);
  });

  it.each([
    [{ title: "a", note: "b" }, { title: "a", note: "b" }, {}],
    [{ title: "a", note: "b" }, { title: "", note: "b" }, { displayTitle: "" }],
    [{ title: "a", note: "b" }, { title: "x", note: "y" }, { displayTitle: "x", noteMd: "y" }],
  ])("patch from %o to %o", (saved, typed, expected) => {
    expect(editPatch(saved, typed)).toEqual(expected);
  });
});

describe("peek popover", () => {
  it("shows the whole text, the source button only with a document", async () => {
    const onOpenSource = vi.fn();
    const card = makeCard("c1", { noteMd: "**bold** note", excerptText: "line one\nline two", documentId: "d1" });
    mounted = mount(
      <PeekPopover card={card} imagesDir="/img" tagNames={["t"]} sourceTitle="Book" point={point} onOpenSource={onOpenSource} onEdit={vi.fn()} onClose={vi.fn()} />,
    );
    await flush();
    const dialog = byLabel(document.body, "Card text");
    expect(dialog.querySelector("strong")!.textContent).toBe("bold");
    expect(dialog.textContent).toContain("line one\nline two");
    expect(dialog.textContent).toContain("#t");
    click(Array.from(dialog.querySelectorAll("button")).find((b) => b.textContent === "Open source")!);
    expect(onOpenSource).toHaveBeenCalledWith(card);
  });

  it("an empty card says so, and offers no source", async () => {
    mounted = mount(<PeekPopover card={makeCard("c1")} imagesDir={null} tagNames={[]} sourceTitle={null} point={point} onOpenSource={vi.fn()} onEdit={vi.fn()} onClose={vi.fn()} />);
    await flush();
    const dialog = byLabel(document.body, "Card text");
    expect(dialog.textContent).toContain("This card has no text yet.");
    expect(dialog.textContent).not.toContain("Open source");
  });
});

describe("tag filter and inbox", () => {
  it("counts tags, most used first, then by name", () => {
    const pairs = [
      ["c1", "zeta"],
      ["c2", "zeta"],
      ["c1", "beta"],
      ["c3", "alpha"],
    ].map(([cardId, name]) => ({ cardId: cardId!, tagId: name!, name: name! }));
    expect(tagCounts(pairs)).toEqual([
      { name: "zeta", count: 2 },
      { name: "alpha", count: 1 },
      { name: "beta", count: 1 },
    ]);
  });

  it("the inbox counts unorganized cards that are not groups", () => {
    const cards = [makeCard("a", { inInbox: true }), makeCard("b", { inInbox: true, isGroup: true }), makeCard("c")];
    mounted = mount(<InboxMenu cards={cards} selectedCardId={null} compact={true} onSelect={vi.fn()} onOrganize={vi.fn()} onMarkOrganized={vi.fn()} />);
    const button = byLabel(mounted.container, "Inbox, 1 unorganized cards");
    expect(button.textContent).toBe("1");
  });
});
