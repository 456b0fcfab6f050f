import { describe, expect, it } from "vitest";
import { KeptTextsByFile } from "./kept_page_texts";

/** Opens `path` and keeps `characters` characters of text for it. */
function read(files: KeptTextsByFile, path: string, characters: number) {
  const opened = files.open(path);
  opened.texts.set(1, "x".repeat(characters));
  return opened;
}

describe("page texts kept between openings", () => {
  it("gives a reopened file the texts read before", () => {
    const files = new KeptTextsByFile(100);
    read(files, "a.pdf", 10).release();
    const again = files.open("a.pdf");
    expect(again.texts.get(1)).toBe("x".repeat(10));
    expect(again.texts.get(2)).toBeUndefined();
  });

  it.each([
    { name: "the file closed longest ago goes first", steps: [["a", 40], ["b", 40], ["c", 40]], open: [], kept: ["b", "c"] },
    { name: "reopening a file makes it the most recent", steps: [["a", 40], ["b", 40], ["a", 0], ["c", 40]], open: [], kept: ["a", "c"] },
    { name: "an open file stays whatever its size", steps: [["a", 40], ["big", 500]], open: ["big"], kept: ["big"] },
    { name: "a file above the bound goes once closed", steps: [["a", 40], ["big", 500]], open: [], kept: [] },
  ] as { name: string; steps: [string, number][]; open: string[]; kept: string[] }[])("keeps within its bound: $name", ({ steps, open, kept }) => {
    const files = new KeptTextsByFile(100);
    for (const [path, characters] of steps) {
      const opened = characters > 0 ? read(files, path, characters) : files.open(path);
      if (!open.includes(path)) opened.release();
    }
    expect(["a", "b", "c", "big"].filter((path) => files.holds(path))).toEqual(kept);
  });

  it("counts a page read twice once, and a release twice once", () => {
    const files = new KeptTextsByFile(100);
    const first = files.open("a");
    const second = files.open("a");
    first.texts.set(1, "x".repeat(60));
    first.texts.set(1, "x".repeat(60));
    expect(first.texts.characters).toBe(60);
    first.release();
    first.release();
    read(files, "b", 60).release();
    // "a" is still open through `second`: "b" goes instead.
    expect([files.holds("a"), files.holds("b")]).toEqual([true, false]);
    second.release();
  });
});
