import { describe, expect, it } from "vitest";
import { cleanUpSuggestion, metaChangeOf, retitleOf } from "./edit_rules";

describe("metaChangeOf", () => {
  const stored = { id: "d1", title: "Old Title", authors: null as string | null };
  const cases: [string, typeof stored, string, string, ReturnType<typeof metaChangeOf>][] = [
    ["unchanged, missing author as empty", stored, "Old Title", "", null],
    ["unchanged after trimming", stored, "  Old Title ", "  ", null],
    ["empty title sends nothing", stored, "   ", "Ann", null],
    ["new title only", stored, "New", "", { id: "d1", title: "New" }],
    ["new author only", stored, "Old Title", " Ann ", { id: "d1", authors: "Ann" }],
    ["both", stored, "New", "Ann", { id: "d1", title: "New", authors: "Ann" }],
    ["emptied author sends the empty text", { ...stored, authors: "Ann" }, "Old Title", "", { id: "d1", authors: "" }],
  ];
  it.each(cases)("%s", (_name, document, title, author, expected) => {
    expect(metaChangeOf(document, title, author)).toEqual(expected);
  });
});

describe("cleanUpSuggestion", () => {
  const cases: [string, string, ReturnType<typeof cleanUpSuggestion>][] = [
    ["Plain Title", "", null],
    ["Some Book (z-lib.org)", "", { title: "Some Book", label: "Clean up: “Some Book”" }],
    [
      "Sample Title [First Last]",
      "",
      { title: "Sample Title", author: "First Last", label: "Clean up: “Sample Title” · First Last" },
    ],
    // With an author already typed only the title is offered.
    ["Sample Title [First Last]", "Someone", { title: "Sample Title", label: "Clean up: “Sample Title”" }],
  ];
  it.each(cases)("%j with author %j", (title, author, expected) => {
    expect(cleanUpSuggestion(title, author)).toEqual(expected);
  });
});

describe("retitleOf", () => {
  it.each([
    ["Old", "Old", null],
    ["Old", "  Old  ", null],
    ["Old", "   ", null],
    ["Old", " New ", "New"],
  ])("%j renamed to %j", (current, text, expected) => {
    expect(retitleOf(current, text)).toBe(expected);
  });
});
