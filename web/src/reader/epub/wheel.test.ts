import { describe, expect, it } from "vitest";
import { WheelPager } from "./wheel";

describe("WheelPager", () => {
  it("adds small deltas up to one turn", () => {
    const pager = new WheelPager();
    expect([pager.feed(0, 10, 0), pager.feed(0, 10, 10), pager.feed(0, 10, 20)]).toEqual([0, 0, 1]);
  });

  it("two bursts 200 ms apart turn one page only", () => {
    const pager = new WheelPager();
    expect(pager.feed(0, 30, 0)).toBe(1);
    expect(pager.feed(0, 30, 200)).toBe(0);
    expect(pager.feed(0, 30, 600)).toBe(1);
  });

  it("a change of direction starts the sum again; horizontal deltas count without vertical ones", () => {
    const pager = new WheelPager();
    expect(pager.feed(0, 20, 0)).toBe(0);
    expect(pager.feed(0, -20, 10)).toBe(0);
    expect(pager.feed(0, -10, 20)).toBe(-1);
    expect(new WheelPager().feed(-30, 0, 0)).toBe(-1);
  });
});
