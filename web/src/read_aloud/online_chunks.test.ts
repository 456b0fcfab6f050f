import { describe, expect, it } from "vitest";
import { chunkForOnlineVoice } from "./online_chunks";

const lengths = (pieces: string[]) => pieces.map((p) => p.length);

describe("chunkForOnlineVoice", () => {
  it.each([
    ["a short sentence stays whole", "Call me Ishmael.", [16]],
    ["450 letters without spaces", "x".repeat(450), [200, 200, 50]],
    ["words pack up to 200 code units", Array(50).fill("word").join(" "), [199, 49]],
    ["a long word after a short one opens its own piece", "tiny " + "y".repeat(250), [4, 200, 50]],
  ])("%s", (_name, text, expected) => {
    expect(lengths(chunkForOnlineVoice(text))).toEqual(expected);
  });

  it("answers the text itself when it has no words", () => {
    expect(chunkForOnlineVoice("   ")).toEqual(["   "]);
  });

  it("never cuts a long word between the halves of a surrogate pair", () => {
    // "a" first puts every pair on an odd offset: a blind cut at 200 would
    // split the pair at 199..200.
    const word = "a" + "😀".repeat(150);
    const pieces = chunkForOnlineVoice(word);
    expect(pieces.join("")).toBe(word);
    for (const piece of pieces) {
      expect(piece.length).toBeLessThanOrEqual(200);
      expect(piece).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
    }
    expect(lengths(pieces)).toEqual([199, 102]);
  });
});
