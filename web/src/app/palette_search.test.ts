import { describe, expect, it } from "vitest";
import { paletteEmptyText, searchesCards, type CardSearchStatus } from "./palette_search";

describe("the palette's card search", () => {
  it.each([
    ["", false],
    ["a", false],
    [" a ", false],
    ["a b", true],
    ["ab", true],
    ["\u00A0x\t", false],
    ["日本", true],
  ])("%j searches cards: %s", (text, searches) => {
    expect(searchesCards(text)).toBe(searches);
  });

  it.each<[string, CardSearchStatus, string]>([
    ["f", "idle", "No matching commands"],
    ["f", "failed", "No matching commands"],
    ["fox", "searching", "Searching cards…"],
    ["fox", "failed", "Card search unavailable"],
    ["fox", "done", "No matching cards or commands"],
  ])("%j while %s shows %j", (text, status, shown) => {
    expect(paletteEmptyText(text, status)).toBe(shown);
  });
});
