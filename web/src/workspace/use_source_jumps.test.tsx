// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import { makeDocument } from "../ipc/testing/make_document";
import type { Card } from "../ipc/records";
import { useSourceJumps } from "./use_source_jumps";

const notices = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({
  toast: Object.assign((message: string) => notices.push(message), { info: (message: string) => notices.push(message) }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
beforeEach(() => {
  notices.length = 0;
  root = createRoot(document.createElement("div"));
});
afterEach(() => act(() => root.unmount()));

/** The notice shown when the source of `card` is in the library but not on
 * this notebook's shelf, for a library document titled `title`. */
async function offShelfNotice(title: string): Promise<string | undefined> {
  let openSource: (card: Card) => void = () => {};
  function Probe() {
    openSource = useSourceJumps({
      documents: [],
      library: [makeDocument("away", { title })],
      activeId: null,
      makeActive: () => {},
      selectCard: () => {},
      attach: async () => true,
    }).openSource;
    return null;
  }
  await act(async () => root.render(<Probe />));
  act(() => openSource(makeCard("c", { documentId: "away" })));
  return notices[0];
}

describe("opening an excerpt whose source is off the notebook's shelf", () => {
  it.each([
    ["a short title whole", "R Data Import/Export", "“R Data Import/Export” is not on this notebook’s shelf"],
    [
      "a long title cut at a word, with an ellipsis",
      "R: A Language and Environment for Statistical Computing",
      "“R: A Language and Environment for…” is not on this notebook’s shelf",
    ],
  ])("names %s", async (_, title, expected) => {
    expect(await offShelfNotice(title)).toBe(expected);
  });
});
