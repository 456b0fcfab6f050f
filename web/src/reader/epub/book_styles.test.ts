import { describe, expect, it } from "vitest";
import { DEFAULT_APPEARANCE } from "../../lib/reading_appearance";
import { bookStyles } from "./book_styles";

describe("the book's style sheet", () => {
  it("gives a book that names no font one serif face, under the book's own rules", () => {
    const sheet = bookStyles({ ...DEFAULT_APPEARANCE, fontFamily: "original" });
    expect(sheet).toMatch(/html \{ font-family: Georgia, [^;]*serif;/);
    expect(sheet).not.toMatch(/font-family:[^;]*!important/);
  });

  it.each([
    ["serif", "Georgia"],
    ["sans", '"Inter Variable"'],
  ] as const)("with the %s typeface chosen, the text elements take it over the book's", (fontFamily, face) => {
    expect(bookStyles({ ...DEFAULT_APPEARANCE, fontFamily })).toMatch(new RegExp(`span, div, section, article \\{ font-family: ${face}[^;]*!important; \\}`));
  });
});
