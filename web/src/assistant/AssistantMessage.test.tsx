// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { mount, type Mounted } from "../ui/testing/render";
import type { ChatMessage, Citation } from "../ipc";
import { AssistantMessage } from "./AssistantMessage";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  delete (window as { pwned?: unknown }).pwned;
});

const citation = (index: number, pageStart: number, pageEnd = pageStart): Citation => ({
  index,
  chunkId: "c" + index,
  documentId: "d1",
  title: "On Rivers",
  heading: null,
  pageStart,
  pageEnd,
  text: "Passage " + index,
  ord: index,
});
const message = (content: string, citations: Citation[]): ChatMessage => ({
  id: "m",
  threadId: "t",
  role: "assistant",
  content,
  citations,
  createdAt: 0,
});

function show(content: string, citations: Citation[], strict = true) {
  const jumps: Citation[] = [];
  mounted = mount(<AssistantMessage message={message(content, citations)} strict={strict} onCitationJump={(c) => jumps.push(c)} />);
  const chips = () => [...mounted!.container.querySelectorAll<HTMLButtonElement>("[data-testid=citation-chip]")];
  return { jumps, chips, text: () => mounted!.container.textContent ?? "" };
}

describe("an assistant message", () => {
  it("makes chips of its own citations only, and a chip jumps to its passage", () => {
    const view = show("Floods [2] follow rain [1]; see also [4], [x] and `[1]`.", [citation(1, 3), citation(2, 7, 9), citation(3, 12)]);
    expect(view.chips().map((chip) => [chip.textContent, chip.title])).toEqual([
      ["2", "On Rivers — pp. 7–9"],
      ["1", "On Rivers — p. 3"],
    ]);
    expect(view.text()).toContain("see also [4], [x] and [1].");
    act(() => view.chips()[0]!.click());
    expect(view.jumps.map((c) => c.index)).toEqual([2]);
  });

  it("shows markup from the model as its characters, never as elements", () => {
    const evil = '<img src=x onerror="window.pwned=1"> **bold <script>window.pwned=2</script>** [1]';
    const view = show(evil, [citation(1, 1)]);
    expect(mounted!.container.querySelector("img, script")).toBeNull();
    expect(view.text()).toContain('<img src=x onerror="window.pwned=1">');
    expect(view.text()).toContain("bold <script>window.pwned=2</script>");
    expect((window as { pwned?: unknown }).pwned).toBeUndefined();
    expect(view.chips()).toHaveLength(1);
  });

  it.each([
    ["an uncited answer warns", "The sea is blue.", [], true, "Nothing in this book supports this — treat it as the model talking.", true],
    ["a cited answer in sources-only mode says nothing more", "Blue [1].", [citation(1, 2)], true, "Sentences without a citation", false],
    ["a cited answer in open mode marks the model's own sentences", "Blue [1].", [citation(1, 2)], false, "Sentences without a citation are the model's own, not your sources'.", true],
  ] as const)("%s", (_case, content, citations, strict, line, present) => {
    const view = show(content, [...citations], strict);
    expect(view.text().includes(line)).toBe(present);
  });

  it("lists its passages behind a toggle", () => {
    const view = show("A [1] B [2]", [citation(1, 3), citation(2, 7, 9)]);
    const toggle = [...mounted!.container.querySelectorAll("button")].find((b) => b.textContent === "Show 2 passages")!;
    act(() => toggle.click());
    expect(toggle.textContent).toBe("Hide 2 passages");
    const rows = [...mounted!.container.querySelectorAll("li button")];
    expect(rows.map((row) => row.firstElementChild!.textContent)).toEqual(["[1] On Rivers — p. 3", "[2] On Rivers — pp. 7–9"]);
    act(() => (rows[1] as HTMLButtonElement).click());
    expect(view.jumps.map((c) => c.index)).toEqual([2]);
  });
});
