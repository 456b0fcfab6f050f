import { describe, expect, it } from "vitest";
import { cardNodeContent } from "./card_node_content";
import { cardTitle } from "./card_text";
import { PREVIEW_SOURCE_CHARS, previewText } from "./preview_text";
import { makeCard } from "../ipc/testing/make_card";

const long = "word ".repeat(200_000);
const startOfLong = "word ".repeat(PREVIEW_SOURCE_CHARS / 5).trimEnd() + "…";

describe("previewText", () => {
  it.each([
    ["a short text stays as it is", "  spaced  text ", "  spaced  text "],
    ["a text at the limit stays whole", "x".repeat(PREVIEW_SOURCE_CHARS), "x".repeat(PREVIEW_SOURCE_CHARS)],
    ["a megabyte is its start, cut with an ellipsis", long, startOfLong],
    ["leading white space is not counted", " ".repeat(10_000) + "tail", "tail"],
    ["a pair of surrogates at the cut stays whole", "a".repeat(PREVIEW_SOURCE_CHARS - 1) + "😀😀", "a".repeat(PREVIEW_SOURCE_CHARS - 1) + "…"],
  ])("%s", (_name, text, expected) => {
    expect(previewText(text)).toBe(expected);
  });
});

describe("a card with a megabyte of text", () => {
  it.each([
    ["excerpt", { excerptText: long }],
    ["note", { noteMd: long }],
  ])("is named and drawn by the start of its %s", (_name, fields) => {
    const card = makeCard("c", fields);
    expect(cardTitle(card)).toBe(startOfLong);
    const content = cardNodeContent(card, "standard", null, null, []);
    const shown = content.excerpt?.text ?? content.heading?.text;
    expect(shown).toBe(startOfLong);
  });
});
