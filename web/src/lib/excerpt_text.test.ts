import { describe, expect, it } from "vitest";
import { normalizeExcerptText } from "./excerpt_text";

// The backend normaliser's cases, row for row; `page` holds the page's answer
// where the two deliberately differ.
const SHARED: { name: string; input: string; out: string; page?: string }[] = [
  { name: "empty", input: "", out: "" },
  { name: "only white space and invisibles", input: " \t\n\u00AD\u200B\r\n\u00A0", out: "" },
  { name: "LF joins lines", input: "one\ntwo", out: "one two" },
  { name: "CR LF joins lines", input: "one\r\ntwo", out: "one two" },
  { name: "CR joins lines", input: "one\rtwo", out: "one two" },
  { name: "empty line separates paragraphs", input: "one\n\ntwo", out: "one\n\ntwo" },
  { name: "spaces-and-tabs line separates paragraphs", input: "one\n \t \ntwo", out: "one\n\ntwo" },
  { name: "many empty lines give one blank line", input: "one\n\n\n\n\ntwo", out: "one\n\ntwo" },
  { name: "CR LF blank line", input: "one\r\n\r\n\r\ntwo", out: "one\n\ntwo" },
  { name: "hyphenated break joins", input: "co-\noperate", out: "cooperate" },
  { name: "hyphen, spaces and line feed", input: "co-   \noperate", out: "cooperate" },
  { name: "hyphen and tab", input: "co-\toperate", out: "cooperate" },
  { name: "hyphen before upper case stays", input: "well-\nKnown", out: "well- Known" },
  { name: "hyphen before digit stays", input: "page-\n42", out: "page- 42" },
  { name: "hyphen before punctuation stays", input: "see-\n(below)", out: "see- (below)" },
  { name: "hyphen at the very end stays", input: "ends with-", out: "ends with-" },
  { name: "hyphen then only white space stays", input: "ends with-  \n ", out: "ends with-" },
  { name: "dash between words stays", input: "word -\nword", out: "word - word" },
  { name: "hyphen without white space stays", input: "well-known", out: "well-known" },
  { name: "soft hyphen closes up", input: "co\u00ADoperate", out: "cooperate" },
  { name: "zero-width space closes up", input: "co\u200Boperate", out: "cooperate" },
  { name: "no-break space becomes a space", input: "a\u00A0b", out: "a b" },
  { name: "paragraph ends trimmed", input: "  one  \n\n\t two \t", out: "one\n\ntwo" },
  { name: "three breaks in a row", input: "a-\nb-\nc", out: "abc", page: "ab- c" },
  { name: "non-ASCII lower-case letters join", input: "stra\u00DF-\n\u00E9e", out: "stra\u00DF\u00E9e" },
  // U+0085 is a C1 control: the page keeps it, and it is not white space there.
  { name: "control characters vanish", input: "a\x01b\x7Fc\u0085d", out: "abcd", page: "abc\u0085d" },
  { name: "line separator is white space", input: "one\u2028two", out: "one two" },
  { name: "trailing line feed", input: "one\n", out: "one" },
];

// Cases the backend's table lacks; the first two differ from it.
const PAGE_ONLY: { name: string; input: string; page: string }[] = [
  // U+00AA has the Lowercase property but is not in category Ll.
  { name: "feminine ordinal is no lower-case letter", input: "\u00AA-\nb", page: "\u00AA- b" },
  // The backend strips U+0085 and so sees a blank line; the page sees text.
  { name: "C1 control on its own line", input: "one\n\u0085\ntwo", page: "one \u0085 two" },
  { name: "paragraph break with a no-break space line", input: "one\n\u00A0\ntwo", page: "one\n\ntwo" },
  { name: "vertical tab and form feed vanish", input: "a\u000Bb\u000Cc", page: "abc" },
];

describe("normalizeExcerptText", () => {
  it.each(SHARED)("$name", ({ input, out, page }) => {
    expect(normalizeExcerptText(input)).toBe(page ?? out);
  });
  it.each(PAGE_ONLY)("$name", ({ input, page }) => {
    expect(normalizeExcerptText(input)).toBe(page);
  });
});
