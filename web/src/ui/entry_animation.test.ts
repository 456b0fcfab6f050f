import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ENTRY_ANIMATION_BOUND_MS, finishEntryAnimation } from "./entry_animation";

function fakeAnimation(endTime: number) {
  return { effect: { getComputedTiming: () => ({ endTime }) }, finish: vi.fn() };
}

function fakeElement(animations: ReturnType<typeof fakeAnimation>[]) {
  return { getAnimations: () => animations } as unknown as Element;
}

describe("finishEntryAnimation", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("finishes a stalled entry animation once it should have ended, never a loop", () => {
    const entry = fakeAnimation(140);
    const loop = fakeAnimation(Infinity);
    finishEntryAnimation(fakeElement([entry, loop]));
    vi.advanceTimersByTime(ENTRY_ANIMATION_BOUND_MS - 1);
    expect(entry.finish).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(entry.finish).toHaveBeenCalledOnce();
    expect(loop.finish).not.toHaveBeenCalled();
  });

  it("does nothing for an element removed before the bound, or for no element", () => {
    const entry = fakeAnimation(140);
    const cleanup = finishEntryAnimation(fakeElement([entry]));
    cleanup?.();
    vi.advanceTimersByTime(ENTRY_ANIMATION_BOUND_MS * 2);
    expect(entry.finish).not.toHaveBeenCalled();
    expect(finishEntryAnimation(null)).toBeUndefined();
  });
});
