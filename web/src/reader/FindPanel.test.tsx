// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mount, type, type Mounted } from "../ui/testing/render";
import { FIND_DELAY_MS, FindPanel, type FindResult } from "./FindPanel";

let mounted: Mounted | null = null;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
});

const result = (id: string): FindResult => ({ id, label: "p." + id, pre: "", match: "word", post: "" });

/** A search the test drives: what it was asked, its partial reports and
 * its answer. */
function drivenSearch() {
  const runs: { query: string; signal: AbortSignal; onFound?: (found: FindResult[]) => void; finish: (found: FindResult[]) => void }[] = [];
  const search = (query: string, signal: AbortSignal, onFound?: (found: FindResult[]) => void) =>
    new Promise<FindResult[]>((resolve) => runs.push({ query, signal, onFound, finish: resolve }));
  return { search, runs };
}

function show(search: ReturnType<typeof drivenSearch>["search"]) {
  mounted = mount(<FindPanel search={search} onJump={() => {}} />);
  return mounted.container;
}

async function typeQuery(container: HTMLElement, value: string) {
  type(container.querySelector("input")!, value);
  await act(async () => {
    vi.advanceTimersByTime(FIND_DELAY_MS);
  });
}

const listed = (container: HTMLElement) => [...container.querySelectorAll("li button")].map((b) => b.textContent);
const status = (container: HTMLElement) => container.querySelector('[role="status"]')?.textContent ?? null;
const searching = (container: HTMLElement) => container.querySelector('[aria-label="Searching"]') !== null;

describe("find panel", () => {
  it("lists the matches found so far while the search goes on, then its whole answer", async () => {
    const { search, runs } = drivenSearch();
    const container = show(search);
    await typeQuery(container, "word");
    expect(runs.map((r) => r.query)).toEqual(["word"]);
    act(() => runs[0]!.onFound!([]));
    // None found yet: no "No matches" while it still searches.
    expect([status(container), searching(container)]).toEqual([null, true]);
    act(() => runs[0]!.onFound!([result("3")]));
    expect([listed(container), status(container), searching(container)]).toEqual([["p.3word"], "1 match", true]);
    await act(async () => runs[0]!.finish([result("3"), result("9")]));
    expect([listed(container), status(container), searching(container)]).toEqual([["p.3word", "p.9word"], "2 matches", false]);
  });

  it("says No matches once a search ends without any", async () => {
    const { search, runs } = drivenSearch();
    const container = show(search);
    await typeQuery(container, "word");
    await act(async () => runs[0]!.finish([]));
    expect([status(container), searching(container)]).toEqual(["No matches", false]);
  });

  it("shows nothing more of a search a newer query replaced", async () => {
    const { search, runs } = drivenSearch();
    const container = show(search);
    await typeQuery(container, "wo");
    await typeQuery(container, "word");
    expect(runs.map((r) => [r.query, r.signal.aborted])).toEqual([
      ["wo", true],
      ["word", false],
    ]);
    act(() => runs[0]!.onFound!([result("1")]));
    await act(async () => runs[0]!.finish([result("1")]));
    expect([listed(container), searching(container)]).toEqual([[], true]);
    await act(async () => runs[1]!.finish([result("2")]));
    expect(listed(container)).toEqual(["p.2word"]);
  });
});
