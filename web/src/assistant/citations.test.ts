import { describe, expect, it } from "vitest";
import { isUnsupportedAnswer, splitCitationMarkers, type CitationSegment } from "./citations";

const t = (text: string): CitationSegment => ({ kind: "text", text });
const c = (index: number): CitationSegment => ({ kind: "citation", index });

describe("splitting citation markers", () => {
  it.each([
    ["no markers", "Plain text.", 3, [t("Plain text.")]],
    ["empty text", "", 3, []],
    ["markers inside the range", "A [1] and B [3].", 3, [t("A "), c(1), t(" and B "), c(3), t(".")]],
    ["adjacent markers", "[1][2]", 2, [c(1), c(2)]],
    ["past the highest citation stays text", "see [4]", 3, [t("see [4]")]],
    ["zero stays text", "[0] then [1]", 1, [t("[0] then "), c(1)]],
    ["leading zeros", "x [03]", 3, [t("x "), c(3)]],
    ["not digits", "[x] [1a] [ 1] [-1]", 9, [t("[x] [1a] [ 1] [-1]")]],
    ["empty brackets", "[] [2]", 2, [t("[] "), c(2)]],
    ["a bracket opened twice takes the inner one", "[[2]]", 2, [t("["), c(2), t("]")]],
    ["unclosed bracket", "end [2", 2, [t("end [2")]],
    ["no citations at all", "cites [1]", 0, [t("cites [1]")]],
    ["markup is only text", '<img src=x onerror="alert(1)"> [1]', 1, [t('<img src=x onerror="alert(1)"> '), c(1)]],
  ])("%s", (_case, text, maxIndex, expected) => {
    expect(splitCitationMarkers(text, maxIndex)).toEqual(expected);
  });
});

describe("answers without support", () => {
  it.each([
    ["cites a passage", "True [2].", 3, false],
    ["cites only past the range", "True [4].", 3, true],
    ["no citations, some text", "The model says so.", 0, true],
    ["blank answer", "  \n", 0, false],
  ])("%s", (_case, content, maxIndex, expected) => {
    expect(isUnsupportedAnswer(content, maxIndex)).toBe(expected);
  });
});
