import { describe, expect, it } from "vitest";
import { taskSlices } from "./task_slices";

describe("taskSlices", () => {
  it("yields once a slice is spent, and the next slice starts after the yield", async () => {
    let clock = 0;
    const yields: number[] = [];
    const pace = taskSlices({
      sliceMs: 8,
      now: () => clock,
      nextTask: async () => {
        yields.push(clock);
      },
    });
    for (let step = 0; step < 20; step++) {
      clock += 3;
      await pace();
    }
    // Steps of 3 ms in slices of 8: a yield after the third step of each.
    expect(yields).toEqual([9, 18, 27, 36, 45, 54]);
  });
});
