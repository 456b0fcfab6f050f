import { describe, expect, it } from "vitest";
import { LONG_SECTION_TEXT, turnBeforeStep } from "./long_section_pacing";

/** Whether the step after `turnBeforeStep(text)` runs before the
 * microtasks queued now are done, i.e. within the same task. */
async function goesStraightOn(text: string): Promise<boolean> {
  let stepped = false;
  const step = turnBeforeStep(text).then(() => (stepped = true));
  for (let i = 0; i < 10; i++) await Promise.resolve();
  const straight = stepped;
  await step;
  return straight;
}

describe("the steps of reading a section file", () => {
  it.each([
    ["a short section", 1_000, true],
    ["one just short of long", LONG_SECTION_TEXT - 1, true],
    ["a long section", LONG_SECTION_TEXT, false],
  ])("%s: straight on is %s", async (_name, length, straight) => {
    expect(await goesStraightOn("x".repeat(length))).toBe(straight);
  });
});
