import { describe, expect, it } from "vitest";
import { snapInRun, wordAround } from "./word_snap";

describe("word snapping", () => {
  it.each([
    ["inside a word", "the quick fox", 6, [4, 9]],
    ["at a word's start", "the quick fox", 4, null],
    ["in the space", "the quick fox", 3, null],
    ["on punctuation", "end. Next", 4, null],
  ])("%s", (_name, text, offset, expected) => expect(wordAround(text, offset)).toEqual(expected));

  it.each([
    ["start inside a word split over spans", ["qu", "ick fox"], { piece: 1, offset: 1 }, "start", { piece: 0, offset: 0 }],
    ["end inside a word split over spans", ["the qu", "ick"], { piece: 0, offset: 5 }, "end", { piece: 1, offset: 3 }],
    ["end at a word's end stays", ["the quick"], { piece: 0, offset: 9 }, "end", { piece: 0, offset: 9 }],
    ["end ending a piece stays in that piece", ["quick", " fox"], { piece: 0, offset: 3 }, "end", { piece: 0, offset: 5 }],
  ])("%s", (_name, pieces, position, edge, expected) => {
    expect(snapInRun(pieces, position, edge as "start" | "end")).toEqual(expected);
  });
});
