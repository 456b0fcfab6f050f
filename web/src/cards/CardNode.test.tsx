// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import type { CanvasDensity } from "../ipc/records";
import { cardNodeContent } from "./card_node_content";
import { CardNode, type CardNodeProps } from "./CardNode";
import { GroupFrameNode } from "./GroupFrameNode";
import { byLabel, click, flush, mount, press, type, type Mounted } from "../ui/testing/render";
import { makeCard } from "../ipc/testing/make_card";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function nodeProps(overrides: Partial<CardNodeProps> = {}): CardNodeProps {
  return {
    card: makeCard("c1", { displayTitle: "Stored" }),
    density: "standard",
    hasChildren: false,
    imagesDir: "/data/images",
    isEditing: false,
    dimmed: false,
    selected: false,
    sourceTitle: null,
    tagNames: [],
    onCommitEdit: vi.fn(),
    onPeek: vi.fn(),
    onToggleCollapse: vi.fn(),
    ...overrides,
  };
}

describe("what a card node shows", () => {
  const full = { displayTitle: "Title", noteMd: "**note**", excerptText: "excerpt", excerptImage: "a.png" };
  const lines = (c: ReturnType<typeof cardNodeContent>) => [c.heading?.lines ?? 0, c.note?.lines ?? 0, c.excerpt?.lines ?? 0];
  it.each<[string, object, CanvasDensity, string | null, number[], boolean]>([
    ["standard, everything, image", full, "standard", null, [2, 1, 1], true],
    ["study, everything, image", full, "study", null, [2, 2, 2], true],
    ["study, everything, no image", { ...full, excerptImage: null }, "study", null, [2, 4, 4], false],
    ["standard, excerpt alone", { excerptText: "x" }, "standard", null, [0, 0, 4], false],
    ["study, excerpt alone, image, source line", { excerptText: "x", excerptImage: "a.png" }, "study", "Book", [0, 0, 3], true],
    ["study, note in the title's place, image, source", { noteMd: "n", excerptImage: "a.png" }, "study", "Book", [2, 0, 0], true],
    ["study, note in the title's place", { noteMd: "n" }, "study", null, [4, 0, 0], false],
    ["standard, title over excerpt, source line", { displayTitle: "T", excerptText: "x" }, "standard", "Book", [2, 0, 1], false],
    ["compact: no image, no note under the title, no excerpt under it", full, "compact", "Book", [2, 0, 0], false],
    ["compact: an excerpt alone shows in two lines", { excerptText: "x", excerptImage: "a.png" }, "compact", null, [0, 0, 2], false],
  ])("%s", (_name, fields, density, source, expected, image) => {
    const content = cardNodeContent(makeCard("c", fields), density, "/img", source, ["t"]);
    expect(lines(content)).toEqual(expected);
    expect(content.imagePath !== null).toBe(image);
    if (density === "compact") expect([content.sourceTitle, content.tagNames]).toEqual([null, []]);
  });

  it("says Untitled only when there is no text and no image", () => {
    expect(cardNodeContent(makeCard("c"), "standard", null, null, []).untitled).toBe(true);
    expect(cardNodeContent(makeCard("c", { noteMd: "---" }), "standard", null, null, []).untitled).toBe(true);
    // In compact an image-only card shows neither the image nor the text.
    const imageOnly = cardNodeContent(makeCard("c", { excerptImage: "a.png" }), "compact", "/img", null, []);
    expect([imageOnly.untitled, imageOnly.imagePath]).toEqual([false, null]);
  });
});

describe("card node", () => {
  it("draws at the density's size with the marker border, and shows outside text as text", () => {
    const hostile = '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>';
    mounted = mount(<CardNode {...nodeProps({ card: makeCard("c1", { displayTitle: hostile, color: "coral" }), density: "study", tagNames: ["<b>x</b>"], sourceTitle: "<i>Book</i>" })} />);
    const node = mounted.container.querySelector<HTMLElement>("[data-testid=card-node]")!;
    expect([node.style.width, node.style.height]).toEqual(["288px", "176px"]);
    expect(node.style.borderLeftColor).toBe("var(--marker-coral)");
    expect(node.textContent).toContain(hostile);
    expect(node.textContent).toContain("#<b>x</b>");
    expect(node.querySelector("script, img, b, i")).toBeNull();
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });

  it("is drawn faint when dimmed, unless selected", () => {
    mounted = mount(<CardNode {...nodeProps({ dimmed: true })} />);
    const node = () => mounted!.container.querySelector("[data-testid=card-node]")!;
    expect(node().className).toContain("opacity-30");
    mounted.rerender(<CardNode {...nodeProps({ dimmed: true, selected: true })} />);
    expect(node().className).not.toContain("opacity-30");
  });

  it("offers collapse or expand for a card with children", () => {
    const onToggleCollapse = vi.fn();
    mounted = mount(<CardNode {...nodeProps({ hasChildren: true, onToggleCollapse })} />);
    click(byLabel(mounted.container, "Collapse subtree"));
    expect(onToggleCollapse).toHaveBeenCalledOnce();
    mounted.rerender(<CardNode {...nodeProps({ hasChildren: true, card: makeCard("c1", { collapsed: true }) })} />);
    byLabel(mounted.container, "Expand subtree");
  });
});

describe("the whole-card button", () => {
  // The layout jsdom lacks: every paragraph and the content box are 100 px
  // high and report the height of their text, which the test sets; the web
  // fonts report their status and settle when the test says.
  let textHeight = 10;
  let settleFonts: () => void = () => {};
  const restore: Array<() => void> = [];
  const stub = (target: object, key: string, descriptor: PropertyDescriptor) => {
    const before = Object.getOwnPropertyDescriptor(target, key);
    Object.defineProperty(target, key, { configurable: true, ...descriptor });
    restore.push(() => (before ? Object.defineProperty(target, key, before) : delete (target as Record<string, unknown>)[key]));
  };
  const useFonts = (status: "loading" | "loaded") => {
    const ready = new Promise<void>((resolve) => (settleFonts = resolve));
    const fonts = { status, ready };
    stub(document, "fonts", { get: () => fonts });
    return fonts;
  };
  afterEach(() => {
    while (restore.length > 0) restore.pop()!();
  });
  const wholeCardButton = () => mounted!.container.querySelector('[aria-label="Show the whole card"]');

  it.each<[string, "loading" | "loaded", number, number, boolean]>([
    ["fits, then overflows once the fonts that were loading are in", "loading", 10, 200, true],
    ["overflows, then fits once the fonts are in", "loading", 200, 10, false],
    ["fits with the fonts already in, and is not measured again", "loaded", 10, 200, false],
  ])("%s", async (_name, status, before, after, shownAfter) => {
    stub(HTMLElement.prototype, "scrollHeight", { get: () => textHeight });
    stub(HTMLElement.prototype, "clientHeight", { get: () => 100 });
    const fonts = useFonts(status);
    textHeight = before;
    mounted = mount(<CardNode {...nodeProps({ card: makeCard("c1", { displayTitle: "Title", excerptText: "A passage" }) })} />);
    expect(wholeCardButton() !== null).toBe(before > 101);
    textHeight = after;
    fonts.status = "loaded";
    settleFonts();
    await flush();
    expect(wholeCardButton() !== null).toBe(shownAfter);
  });
});

describe("inline title editor", () => {
  async function editing(onCommitEdit = vi.fn()) {
    mounted = mount(<CardNode {...nodeProps({ isEditing: true, onCommitEdit })} />);
    await flush();
    const field = byLabel(mounted.container, "Card title") as HTMLTextAreaElement;
    return { field, onCommitEdit };
  }

  it("starts from the stored title, focused and selected, at most 160 characters", async () => {
    const { field } = await editing();
    expect(field.value).toBe("Stored");
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 6]);
    expect(field.maxLength).toBe(160);
    expect(field.placeholder).toBe("Card title… ↵ sibling · ⇥ child");
  });

  it.each([
    ["Enter", {}, "sibling"],
    ["Tab", {}, "child"],
    ["Tab", { shiftKey: true }, "outdent"],
    ["Escape", {}, "none"],
  ] as const)("%s %o commits once with %s, the blur after it adds nothing", async (key, init, intent) => {
    const { field, onCommitEdit } = await editing();
    type(field, "Typed");
    press(field, key, init);
    act(() => field.blur());
    expect(onCommitEdit.mock.calls).toEqual([[expect.objectContaining({ id: "c1" }), "Typed", intent]]);
  });

  it("keeps its keys from the canvas, and Shift+Enter is no commit", async () => {
    const outside = vi.fn();
    document.addEventListener("keydown", outside);
    const { field, onCommitEdit } = await editing();
    press(field, "Enter", { shiftKey: true });
    press(field, "Delete");
    document.removeEventListener("keydown", outside);
    expect(outside).not.toHaveBeenCalled();
    expect(onCommitEdit).not.toHaveBeenCalled();
  });

  it("keeps what is being typed when the card is moved under a parent meanwhile, and commits again after the move", async () => {
    const onCommitEdit = vi.fn();
    mounted = mount(<CardNode {...nodeProps({ isEditing: true, onCommitEdit })} />);
    await flush();
    const field = byLabel(mounted.container, "Card title") as HTMLTextAreaElement;
    type(field, "Half typed");
    press(field, "Tab", { shiftKey: true });
    mounted.rerender(<CardNode {...nodeProps({ isEditing: true, onCommitEdit, card: makeCard("c1", { displayTitle: "Stored", parentCardId: "p" }) })} />);
    await flush();
    expect(field.value).toBe("Half typed");
    press(field, "Escape");
    expect(onCommitEdit.mock.calls.map((call) => [call[1], call[2]])).toEqual([
      ["Half typed", "outdent"],
      ["Half typed", "none"],
    ]);
  });

  it("leaving the field commits with no intent", async () => {
    const { field, onCommitEdit } = await editing();
    act(() => field.blur());
    expect(onCommitEdit).toHaveBeenCalledWith(expect.anything(), "Stored", "none");
  });
});

describe("group frame node", () => {
  const frame = (width: number, height: number) => (
    <GroupFrameNode
      card={makeCard("g", { isGroup: true, displayTitle: "Chapter 1" })}
      memberCount={3}
      minWidth={300}
      minHeight={200}
      width={width}
      height={height}
      selected={false}
      onResize={vi.fn()}
      onToggleCollapse={vi.fn()}
      onFitToContent={vi.fn()}
    />
  );
  it.each([
    [324, 200, false],
    [325, 200, true],
    [300, 224, false],
    [300, 225, true],
  ])("a frame %i × %i over a 300 × 200 minimum offers Fit: %s", (width, height, offered) => {
    mounted = mount(frame(width, height));
    expect(mounted.container.querySelector('[aria-label="Fit frame to its cards"]') !== null).toBe(offered);
    expect(mounted.container.textContent).toContain("Chapter 1");
    mounted.unmount();
    mounted = null;
  });
});
