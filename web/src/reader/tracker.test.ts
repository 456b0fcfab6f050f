import { describe, expect, it } from "vitest";
import { ListeningAccumulator, ReadingAccumulator, positionPage } from "./tracker";

const T0 = 1_700_000_000_000;

describe("reading accumulator", () => {
  it("counts 90 s after the last sign, not the whole idle stretch; the next sign starts anew", () => {
    const acc = new ReadingAccumulator(T0);
    acc.touch(T0);
    expect(acc.pending(T0 + 300_000)).toBe(90_000);
    acc.touch(T0 + 300_000);
    expect(acc.drain(T0 + 310_000)).toEqual({ startedAt: T0, endedAt: T0 + 310_000, activeMs: 100_000, pagesRead: 0 });
    // The next slice starts at the drain.
    expect(acc.startedAt).toBe(T0 + 310_000);
  });

  it("stops counting when paused and resumes only with a sign", () => {
    const acc = new ReadingAccumulator(T0);
    acc.touch(T0);
    acc.pause(T0 + 10_000);
    expect(acc.pending(T0 + 50_000)).toBe(0);
    acc.touch(T0 + 50_000);
    expect(acc.drain(T0 + 55_000)?.activeMs).toBe(15_000);
  });

  it.each([
    ["left after 3 s", [[1, 0], [2, 3_000]], 10_000, 1],
    ["stayed 4 s", [[1, 0], [2, 4_000]], 4_000, 2],
    ["came back later", [[1, 0], [2, 5_000], [1, 10_000], [3, 20_000]], 30_000, 3],
  ])("page dwell: %s", (_name, visits, endAfter, expected) => {
    const acc = new ReadingAccumulator(T0);
    for (const [page, at] of visits as [number, number][]) acc.visit({ kind: "pdf", page, offset: 0 }, T0 + at);
    const last = (visits as [number, number][]).at(-1)![1];
    expect(acc.drain(T0 + last + endAfter)?.pagesRead).toBe(expected);
  });

  it("counts a page at most once per opening, across slices", () => {
    const acc = new ReadingAccumulator(T0);
    acc.visit({ kind: "pdf", page: 4, offset: 0 }, T0);
    expect(acc.drain(T0 + 5_000)?.pagesRead).toBe(1);
    acc.visit({ kind: "pdf", page: 5, offset: 0 }, T0 + 6_000);
    acc.visit({ kind: "pdf", page: 4, offset: 0 }, T0 + 7_000);
    expect(acc.drain(T0 + 60_000)).toBeNull();
  });

  it("moving within one nominal EPUB page counts nothing new", () => {
    const acc = new ReadingAccumulator(T0);
    acc.visit({ kind: "epub", cfi: "a", fraction: 0.5 }, T0);
    acc.visit({ kind: "epub", cfi: "b", fraction: 0.501 }, T0 + 1_000);
    expect(acc.currentPage).toBe(150);
    expect(acc.currentPageSince).toBe(T0);
  });

  it("a minute without activity or pages has no work and sends nothing", () => {
    const acc = new ReadingAccumulator(T0);
    expect(acc.hasWork(T0 + 60_000)).toBe(false);
    expect(acc.drain(T0 + 60_000)).toBeNull();
    expect(acc.startedAt).toBe(T0 + 60_000);
  });
});

describe("listening accumulator", () => {
  it("grows by wall-clock time, at most 120 s per unsettled stretch", () => {
    const acc = new ListeningAccumulator(T0);
    acc.play(T0 + 5_000);
    expect(acc.startedAt).toBe(T0 + 5_000);
    expect(acc.pending(T0 + 5_000 + 3_600_000)).toBe(120_000);
    acc.settle(T0 + 65_000);
    acc.pause(T0 + 95_000);
    expect(acc.drain(T0 + 100_000)).toEqual({ startedAt: T0 + 5_000, endedAt: T0 + 100_000, listenedMs: 90_000 });
  });

  it("sends nothing without playback", () => {
    const acc = new ListeningAccumulator(T0);
    expect(acc.hasWork(T0 + 60_000)).toBe(false);
    expect(acc.drain(T0 + 60_000)).toBeNull();
  });
});

describe("positionPage", () => {
  it.each([
    [{ kind: "pdf", page: 7, offset: 0.2 }, 7],
    [{ kind: "epub", cfi: "x", fraction: 0.5 }, 150],
    [{ kind: "epub", cfi: "x", fraction: "0.5" }, null],
    [null, null],
  ])("%j is page %s", (position, page) => expect(positionPage(position)).toBe(page));
});
