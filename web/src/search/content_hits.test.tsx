// @vitest-environment jsdom
// A long result list is drawn in two steps: the hits that could show in the
// window first, the rest once that frame is out and the page is idle. The
// next query's answer keeps the hits it shares with the one on screen, and
// draws new hits into the elements of those that left.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ContentSearchHit } from "../ipc";
import { contentResults } from "./search_results";
import { ContentHits } from "./SearchHits";

vi.mock("@tanstack/react-router", () => ({ useNavigate: () => () => undefined }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let frames: FrameRequestCallback[] = [];
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("requestIdleCallback", (callback: () => void) => setTimeout(callback, 0));
  vi.stubGlobal("innerHeight", 540); // a heading and nine hits of the least heights
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

// The idle work is shared by the whole page: a test that stops before its
// idle step must not leave it waiting for a frame that never comes, or every
// later test would wait with it. The list is taken down first, so nothing of
// it runs then.
afterEach(async () => {
  act(() => root.unmount());
  container.remove();
  await nextFrameAndIdle();
  vi.unstubAllGlobals();
});

const hits = (documentId: string, count: number): ContentSearchHit[] =>
  Array.from({ length: count }, (_, i) => ({ documentId, title: `Book ${documentId}`, page: i + 1, snippet: `hit ${i + 1}` }));

const shownButtons = () => [...container.querySelectorAll("button")];
const buttons = () => shownButtons().length;
const headings = () => [...container.querySelectorAll("h3")].map((h) => h.textContent);

async function nextFrameAndIdle() {
  await act(async () => {
    const due = frames;
    frames = [];
    for (const callback of due) callback(0);
    await new Promise((resolve) => setTimeout(resolve, 5));
  });
}

describe("the content result list", () => {
  it.each([
    ["longer than a window", [...hits("a", 8), ...hits("b", 30), ...hits("c", 13)], 9, ["Book a8", "Book b30"]],
    ["no longer than a window", [...hits("a", 3), ...hits("b", 5)], 8, ["Book a3", "Book b5"]],
  ])("a list %s", async (_, answer, first, firstHeadings) => {
    const results = contentResults(answer);
    act(() => root.render(<ContentHits query="q" results={results} documents={[]} />));
    // The first step: a screenful, each group's heading counting all its hits.
    expect(buttons()).toBe(first);
    expect(headings()).toEqual(firstHeadings);
    await nextFrameAndIdle();
    expect(buttons()).toBe(results.shown);
    expect(headings()).toEqual(results.groups.map((g) => `${g.title}${g.hits.length}`));
  });

  it("a list scrolled down draws at once the hits that reach the window's bottom", async () => {
    act(() => root.render(<ContentHits query="q" results={contentResults(hits("a", 40))} documents={[]} />));
    await nextFrameAndIdle();
    // The list's top is 600 px above the window: the window shows it from
    // 600 px to 1,140 px down.
    const list = container.querySelector<HTMLElement>("[data-testid=content-results]")!;
    list.getBoundingClientRect = () => ({ top: -600 }) as DOMRect;
    act(() => root.render(<ContentHits query="qu" results={contentResults(hits("b", 40))} documents={[]} />));
    expect(buttons()).toBe(21);
    await nextFrameAndIdle();
    expect(buttons()).toBe(40);
  });

  it("the same hits again change nothing drawn, wherever the list now begins", async () => {
    // Groups of five hits: counted from the window's top (the list's place
    // unknown at its first answer) two groups begin within the window,
    // counted from 300 px down only one does.
    const answer = [...hits("a", 5), ...hits("b", 5), ...hits("c", 5)];
    act(() => root.render(<ContentHits query="q" results={contentResults(answer)} documents={[]} />));
    await nextFrameAndIdle();
    const list = container.querySelector<HTMLElement>("[data-testid=content-results]")!;
    list.getBoundingClientRect = () => ({ top: 300 }) as DOMRect;
    const changed: string[] = [];
    const seen = (records: MutationRecord[]) => changed.push(...records.map((r) => `${r.type} ${r.attributeName ?? ""}`));
    const changes = new MutationObserver(seen);
    changes.observe(list, { attributes: true, characterData: true, childList: true, subtree: true });
    act(() => root.render(<ContentHits query="q" results={contentResults(answer)} documents={[]} />));
    await nextFrameAndIdle();
    seen(changes.takeRecords());
    changes.disconnect();
    expect(changed).toEqual([]);
  });

  const pageOf = (button: Element) => button.querySelector("span")?.textContent;
  const snippets = () => shownButtons().map((b) => b.querySelector("[data-slot=snippet]")?.textContent);

  it.each([
    // The answer drawn first, the next one, then at the next one's first
    // step: the hits shown, those with their new snippet, and the hits shown
    // in elements drawn before.
    // Typing on: the same hits, or the same best hits and others after them.
    ["the same hits", [...hits("a", 8), ...hits("b", 30)], [...hits("a", 8), ...hits("b", 30)], 38, 9, 38],
    // The group that left stays below them as it was until the rest follows.
    ["the same first screen, new hits below it", [...hits("a", 12), ...hits("b", 30)], [...hits("a", 12), ...hits("c", 30)], 42, 10, 42],
    // A new hit first: a screenful, and on through the hits kept below it.
    ["a new hit first", hits("a", 40), [...hits("z", 1), ...hits("a", 39)], 40, 9, 39],
    // All new: a screenful, drawn into the elements of the hits that left,
    // and the groups after those stay as they were.
    ["all new hits", [...hits("a", 5), ...hits("b", 5)], [...hits("c", 5), ...hits("d", 5)], 9, 9, 9],
    ["all new hits after a long list", [...hits("a", 5), ...hits("b", 5), ...hits("c", 20)], [...hits("d", 5), ...hits("e", 5), ...hits("f", 20)], 29, 9, 29],
  ])("the next answer after a whole list: %s", async (_, first, next, atOnce, fresh, inPlace) => {
    act(() => root.render(<ContentHits query="q" results={contentResults(first)} documents={[]} />));
    await nextFrameAndIdle();
    const drawn = new Set(shownButtons());
    const before = new Map(shownButtons().map((b) => [`${b.closest("section")?.querySelector("h3 span")?.textContent}/${pageOf(b)}`, b]));
    const results = contentResults(next.map((hit) => ({ ...hit, snippet: `${hit.snippet} again` })));
    act(() => root.render(<ContentHits query="qu" results={results} documents={[]} />));
    expect(buttons()).toBe(atOnce);
    expect(container.querySelector("[data-query]")?.getAttribute("data-query")).toBe("qu");
    // The screenful first; below it a kept hit shows its old snippet for
    // now, and so does a group that stays.
    expect(snippets().map((s) => s?.endsWith(" again"))).toEqual(Array.from({ length: atOnce }, (_, i) => i < fresh));
    expect(shownButtons().filter((b) => drawn.has(b)).length).toBe(inPlace);
    await nextFrameAndIdle();
    expect(buttons()).toBe(results.shown);
    expect(headings()).toEqual(results.groups.map((g) => `${g.title}${g.hits.length}`));
    // Every hit shows the new answer's snippet; the hits both answers hold
    // are the elements they were.
    expect(snippets().every((s) => s?.endsWith(" again"))).toBe(true);
    for (const button of shownButtons()) {
      const key = `${button.closest("section")?.querySelector("h3 span")?.textContent}/${pageOf(button)}`;
      if (before.has(key)) expect(button).toBe(before.get(key));
    }
  });
});
