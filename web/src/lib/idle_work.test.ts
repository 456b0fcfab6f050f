import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

/** The page's frame and idle callbacks, run by hand. */
function fakeScheduler({ idleCallbacks }: { idleCallbacks: boolean }) {
  const frames: (() => void)[] = [];
  const idles: (() => void)[] = [];
  vi.stubGlobal("requestAnimationFrame", (run: () => void) => frames.push(run));
  vi.stubGlobal("requestIdleCallback", idleCallbacks ? (run: () => void) => idles.push(run) : undefined);
  const drain = (queue: (() => void)[]) => queue.splice(0).forEach((run) => run());
  return { frame: () => drain(frames), idle: () => drain(idles), pending: () => frames.length + idles.length };
}

// A fresh module per test: its queue is module state.
const load = async () => (await import("./idle_work")).whenIdle;

beforeEach(() => vi.resetModules());
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("whenIdle", () => {
  it("runs nothing until the next frame is out and the page idles, then everything queued, in order", async () => {
    const page = fakeScheduler({ idleCallbacks: true });
    const whenIdle = await load();
    const ran: string[] = [];
    whenIdle(() => ran.push("first cover"));
    whenIdle(() => ran.push("second cover"));
    page.idle();
    expect(ran).toEqual([]);
    page.frame();
    expect(ran).toEqual([]);
    page.idle();
    expect(ran).toEqual(["first cover", "second cover"]);
    expect(page.pending()).toBe(0);
  });

  it("drops a job cancelled before it ran, and a cancel after it ran changes nothing", async () => {
    const page = fakeScheduler({ idleCallbacks: true });
    const whenIdle = await load();
    const ran: string[] = [];
    const cancelGone = whenIdle(() => ran.push("card gone"));
    whenIdle(() => ran.push("card shown"));
    cancelGone();
    page.frame();
    page.idle();
    expect(ran).toEqual(["card shown"]);
    cancelGone();
    const cancelLater = whenIdle(() => ran.push("next"));
    page.frame();
    page.idle();
    cancelLater();
    expect(ran).toEqual(["card shown", "next"]);
  });

  it("queues what a running job asks for to the frame after", async () => {
    const page = fakeScheduler({ idleCallbacks: true });
    const whenIdle = await load();
    const ran: string[] = [];
    whenIdle(() => {
      ran.push("outer");
      whenIdle(() => ran.push("inner"));
    });
    page.frame();
    page.idle();
    expect(ran).toEqual(["outer"]);
    page.frame();
    page.idle();
    expect(ran).toEqual(["outer", "inner"]);
  });

  it("without idle callbacks runs the jobs in a task after the frame", async () => {
    vi.useFakeTimers();
    const page = fakeScheduler({ idleCallbacks: false });
    const whenIdle = await load();
    const ran: string[] = [];
    whenIdle(() => ran.push("cover"));
    vi.runAllTimers();
    expect(ran).toEqual([]);
    page.frame();
    expect(ran).toEqual([]);
    vi.runAllTimers();
    expect(ran).toEqual(["cover"]);
  });
});
