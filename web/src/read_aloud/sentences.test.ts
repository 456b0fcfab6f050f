import { afterEach, describe, expect, it, vi } from "vitest";
import { splitSentences } from "./sentences";

const texts = (text: string, locale?: string) => splitSentences(text, locale).map((sentence) => sentence.text);

describe("splitSentences", () => {
  it.each<[string, string, string | undefined, string[]]>([
    ["initials before a name", "W. N. Venables, D. M. Smith and the R Core Team. An Introduction to R.", "en", [
      "W. N. Venables, D. M. Smith and the R Core Team.",
      "An Introduction to R.",
    ]],
    ["three initials in a row", "J. R. R. Tolkien wrote it. Yes.", "en", ["J. R. R. Tolkien wrote it.", "Yes."]],
    ["initials without a locale (a PDF page)", "By A. B. Cole. Read on.", undefined, ["By A. B. Cole.", "Read on."]],
    ["Cyrillic initials", "Это первое. А. С. Пушкин писал.", "ru", ["Это первое.", "А. С. Пушкин писал."]],
    ["e.g. inside a sentence", "See e.g. the manual. Next.", "en", ["See e.g. the manual.", "Next."]],
    ["a title before a name", "Dr. Smith went home. He slept.", "en", ["Dr. Smith went home.", "He slept."]],
    ["Mr. and an initial", "Mr. J. Smith came. Then he left.", "en", ["Mr. J. Smith came.", "Then he left."]],
    ["a decimal number", "It costs 3.14 dollars. Next one", "en", ["It costs 3.14 dollars.", "Next one"]],
    ["U.S.A. inside a sentence", "He lived in the U.S.A. for years. Then not.", "en", ["He lived in the U.S.A. for years.", "Then not."]],
    ["U.S.A. ending a sentence", "Made in the U.S.A. Then shipped.", "en", ["Made in the U.S.A.", "Then shipped."]],
    ["an ellipsis and a question", "Wait... what? Yes.", "en", ["Wait... what?", "Yes."]],
    ["a quote after the full stop", 'He said "Stop." Then left.', "en", ['He said "Stop."', "Then left."]],
    ["Chinese full stops", "这是第一句。这是第二句！对吗？", "zh", ["这是第一句。", "这是第二句！", "对吗？"]],
    ["a capital letter ending a line", "Part A.\nThe next line.", "en", ["Part A.", "The next line."]],
    ["an initial at the very end", "Signed, W.", "en", ["Signed, W."]],
  ])("%s", (_name, text, locale, expected) => {
    expect(texts(text, locale)).toEqual(expected);
  });

  it("keeps offsets on the words, so the highlight lands on what is read", () => {
    const text = "  W. N. Venables wrote.   D. M. Smith too.";
    for (const sentence of splitSentences(text, "en")) {
      expect(text.slice(sentence.start, sentence.end)).toBe(sentence.text);
      expect(sentence.end).toBe(sentence.start + sentence.text.length);
    }
    expect(splitSentences(text, "en").map((sentence) => sentence.start)).toEqual([2, 26]);
  });

  describe("without a sentence segmenter", () => {
    afterEach(() => vi.unstubAllGlobals());

    it("joins initials in the fallback cut too", () => {
      vi.stubGlobal("Intl", { ...Intl, Segmenter: undefined });
      expect(texts("W. N. Venables wrote it. Next.")).toEqual(["W. N. Venables wrote it.", "Next."]);
    });
  });
});
