import { describe, expect, it } from "vitest";
import { authorsText, languageText, metaUpdate } from "./book_meta";

describe("book metadata", () => {
  it.each([
    ["a string", " Title ", "Title"],
    ["a map of languages", { fr: "Titre", en: "Title" }, "Titre"],
    ["empty", "  ", null],
    ["missing", undefined, null],
  ])("title from %s", (_name, value, expected) => expect(languageText(value)).toBe(expected));

  it.each([
    ["one string", "Ann", "Ann"],
    ["a list of records", [{ name: "Ann" }, { name: { en: "Bo" } }, "Cy"], "Ann, Bo, Cy"],
    ["nothing usable", [{ role: "x" }], null],
  ])("authors from %s", (_name, value, expected) => expect(authorsText(value)).toBe(expected));

  const book = { metadata: { title: "Book Title", author: [{ name: "Ann" }] }, sections: [1, 2, 3] };

  it("the first opening sends the title, the missing authors and the section count", () => {
    expect(metaUpdate({ id: "d", authors: null, pageCount: null }, book)).toEqual({ id: "d", title: "Book Title", authors: "Ann", pageCount: 3 });
    expect(metaUpdate({ id: "d", authors: "Known", pageCount: null }, book)).toEqual({ id: "d", title: "Book Title", pageCount: 3 });
  });

  it("a later opening never sends anything, so an edited title stays", () => {
    expect(metaUpdate({ id: "d", authors: null, pageCount: 3 }, book)).toBeNull();
  });
});
