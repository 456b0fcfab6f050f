// @vitest-environment jsdom
// A long result list is drawn in two steps: the hits that can fit in the
// window first, the rest once that frame is out and the page is idle.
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
  vi.stubGlobal("innerHeight", 540); // ten hits of the shortest height
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.unstubAllGlobals();
});

const hits = (documentId: string, count: number): ContentSearchHit[] =>
  Array.from({ length: count }, (_, i) => ({ documentId, title: `Book ${documentId}`, page: i + 1, snippet: `hit ${i + 1}` }));

const buttons = () => container.querySelectorAll("button").length;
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
    ["longer than a window", [...hits("a", 8), ...hits("b", 30), ...hits("c", 13)], 10, ["Book a8", "Book b30"]],
    ["no longer than a window", [...hits("a", 4), ...hits("b", 6)], 10, ["Book a4", "Book b6"]],
  ])("a list %s", async (_, answer, first, firstHeadings) => {
    const results = contentResults(answer);
    act(() => root.render(<ContentHits results={results} documents={[]} />));
    // The first step: a screenful, each group's heading counting all its hits.
    expect(buttons()).toBe(first);
    expect(headings()).toEqual(firstHeadings);
    await nextFrameAndIdle();
    expect(buttons()).toBe(results.shown);
    expect(headings()).toEqual(results.groups.map((g) => `${g.title}${g.hits.length}`));
  });
});
