import { describe, expect, it } from "vitest";
import { findCollapsed } from "./book_sentence";

// Collapsed: "Call me Ishmael. Some years ago—never mind."
const chapter = ["\n  Call me\n   Ishmael.", " Some years", "\n\t", "ago—never mind."];

describe("a spoken sentence found in a section's text nodes", () => {
  it.each([
    ["inside one node, after collapsed white space", "Ishmael.", 8, { from: { node: 0, offset: 14 }, to: { node: 0, offset: 22 } }],
    ["over nodes and a node of white space only", "Some years ago—never mind.", 17, { from: { node: 1, offset: 1 }, to: { node: 3, offset: 15 } }],
    ["with its own white space collapsed too", " Ishmael.\n  Some\tyears ", 8, { from: { node: 0, offset: 14 }, to: { node: 1, offset: 11 } }],
    ["at the offset of a shifted section text, the nearest occurrence", "Call me", 5, { from: { node: 0, offset: 3 }, to: { node: 0, offset: 10 } }],
    ["not in the section", "Moby Dick.", 0, null],
    ["only white space", " \n ", 0, null],
  ])("%s", (_why, needle, near, expected) => {
    expect(findCollapsed(chapter, needle, near)).toEqual(expected);
  });

  it("takes the occurrence at the sentence's offset, else the nearest one", () => {
    const texts = ["Yes. No. Yes. End. Yes."];
    expect(findCollapsed(texts, "Yes.", 9)?.from.offset).toBe(9);
    expect(findCollapsed(texts, "Yes.", 0)?.from.offset).toBe(0);
    expect(findCollapsed(texts, "Yes.", 16)?.from.offset).toBe(19);
    expect(findCollapsed(texts, "Yes.", 6)?.from.offset).toBe(9);
  });
});
