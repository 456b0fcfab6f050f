// @vitest-environment jsdom
// The conversation with an answer of tens of thousands of blocks, stored or
// streaming: only the parts near the view are in the page, and what is drawn
// keeps its chips and the passages after the answer.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mount, type Mounted } from "../ui/testing/render";
import type { ChatMessage, Citation } from "../ipc";
import { MessageList } from "./MessageList";
import { IDLE_STREAM, type StreamState } from "./use_streaming_request";

const BLOCKS = 20_000;
const longAnswer = Array.from({ length: BLOCKS }, (_, i) => `Paragraph ${i} of the answer [${(i % 2) + 1}].`).join("\n\n");
const citation = (index: number): Citation => ({
  index,
  chunkId: "c" + index,
  documentId: "d",
  title: "On Rivers",
  heading: null,
  pageStart: index,
  pageEnd: index,
  text: "Passage " + index,
  ord: index,
});
const question: ChatMessage = { id: "q", threadId: "t", role: "user", content: "Tell me all", citations: [], createdAt: 1 };
const answer: ChatMessage = { id: "a", threadId: "t", role: "assistant", content: longAnswer, citations: [citation(1), citation(2)], createdAt: 2 };

let mounted: Mounted | null = null;
beforeEach(() => {
  // jsdom lays nothing out: the conversation gets a view of 600 pixels and
  // every row it measures a height of 60.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(60);
});
afterEach(() => {
  vi.restoreAllMocks();
  mounted?.unmount();
  mounted = null;
});

function list(stored: ChatMessage[], live: StreamState, jumps: Citation[] = []) {
  return <MessageList stored={stored} pending={null} live={live} strict={true} onCitationJump={(c) => jumps.push(c)} />;
}
const drawnBlocks = () => mounted!.container.querySelectorAll("[data-testid=markdown-note] > *").length;
const text = () => mounted!.container.textContent ?? "";

describe("a conversation with a very long answer", () => {
  it.each<[string, ChatMessage[], StreamState]>([
    ["stored", [question, answer], IDLE_STREAM],
    ["streaming", [question], { status: "streaming", text: longAnswer, message: "" }],
  ])("mounts only the parts of a %s answer near the view", (_case, stored, live) => {
    mounted = mount(list(stored, live));
    expect(drawnBlocks()).toBeGreaterThan(0);
    expect(drawnBlocks()).toBeLessThan(1000);
  });

  it("draws the live answer's end, counting the blocks not drawn", () => {
    mounted = mount(list([question], { status: "streaming", text: longAnswer + "\n\nThe last words", message: "" }));
    const live = mounted.container.querySelector<HTMLElement>("[data-testid=assistant-live]")!;
    expect(live.textContent).toContain("The last words");
    expect(live.dataset.blocks).toBe(String(BLOCKS + 1));
  });

  it("keeps chips and the cited passages in the part it draws", () => {
    const jumps: Citation[] = [];
    mounted = mount(list([question, answer], IDLE_STREAM, jumps));
    const chip = mounted.container.querySelector<HTMLButtonElement>("[data-testid=citation-chip]")!;
    act(() => chip.click());
    expect(jumps.map((c) => c.index)).toEqual([Number(chip.textContent)]);
    // The footer follows the answer's last part only, wherever the view is.
    const footer = [...mounted.container.querySelectorAll("button")].filter((b) => b.textContent === "Show 2 passages");
    expect(footer.length).toBeLessThanOrEqual(1);
    expect(text()).not.toContain("Nothing in this book supports this");
  });
});

describe("an answer that is one block of a megabyte", () => {
  const MB = 1_000_000;
  const paragraph = ("the model says this again [1] and " as string).repeat(Math.ceil(MB / 34)).slice(0, MB);
  const fence = "```\n" + "loop(again);\n".repeat(MB / 13);
  /** The longest text of one drawn block element. */
  const longestBlock = () => Math.max(0, ...[...mounted!.container.querySelectorAll("[data-testid=markdown-note] > *")].map((el) => el.textContent!.length));

  it.each<[string, string, ChatMessage[], StreamState]>([
    ["a stored paragraph", paragraph, [question, { ...answer, content: paragraph }], IDLE_STREAM],
    ["a paragraph streaming", paragraph, [question], { status: "streaming", text: paragraph, message: "" }],
    ["a stored code fence never closed", fence, [question, { ...answer, content: fence }], IDLE_STREAM],
    ["a code fence streaming", fence, [question], { status: "streaming", text: fence, message: "" }],
  ])("draws %s in elements of a few thousand characters", (_case, _source, stored, live) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    mounted = mount(list(stored, live));
    // The list reads text of megabytes a slice a frame; let it finish.
    for (let i = 0; i < 10; i++) act(() => vi.advanceTimersByTime(20));
    vi.useRealTimers();
    expect(drawnBlocks()).toBeGreaterThan(0);
    expect(longestBlock()).toBeLessThanOrEqual(4000);
  });
});
