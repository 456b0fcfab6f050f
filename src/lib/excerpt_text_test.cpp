/*
 * Runs text::normalize_paragraphs over a table of exact input and output pairs, then over bytes
 * that are not valid UTF-8. The rows fix three groups of rules: which breaks join lines and which
 * separate paragraphs, when a hyphen before a break disappears, and which invisible characters
 * vanish or turn into a space. Each row stands alone, so a new rule needs only a new row.
 */
#include "lib/excerpt_text.h"

#include <gtest/gtest.h>

namespace stackmere {
namespace {

TEST(ExcerptText, NormalizeParagraphsCases) {
  struct Case { const char* name; std::string in; std::string out; };
  // Literals such as "a\x01" "b" are split because a hex escape takes in every hex digit after it;
  // unsplit, it would read \x01b.
  const Case cases[] = {
      {"empty", "", ""},
      {"only white space and invisibles", " \t\n\u00AD\u200B\r\n\u00A0", ""},
      {"LF joins lines", "one\ntwo", "one two"},
      {"CR LF joins lines", "one\r\ntwo", "one two"},
      {"CR joins lines", "one\rtwo", "one two"},
      {"empty line separates paragraphs", "one\n\ntwo", "one\n\ntwo"},
      {"spaces-and-tabs line separates paragraphs", "one\n \t \ntwo", "one\n\ntwo"},
      {"many empty lines give one blank line", "one\n\n\n\n\ntwo", "one\n\ntwo"},
      {"CR LF blank line", "one\r\n\r\n\r\ntwo", "one\n\ntwo"},
      {"hyphenated break joins", "co-\noperate", "cooperate"},
      {"hyphen, spaces and line feed", "co-   \noperate", "cooperate"},
      {"hyphen and tab", "co-\toperate", "cooperate"},
      {"hyphen before upper case stays", "well-\nKnown", "well- Known"},
      {"hyphen before digit stays", "page-\n42", "page- 42"},
      {"hyphen before punctuation stays", "see-\n(below)", "see- (below)"},
      {"hyphen at the very end stays", "ends with-", "ends with-"},
      {"hyphen then only white space stays", "ends with-  \n ", "ends with-"},
      {"dash between words stays", "word -\nword", "word - word"},
      {"hyphen without white space stays", "well-known", "well-known"},
      {"soft hyphen closes up", "co\u00ADoperate", "cooperate"},
      {"zero-width space closes up", "co\u200Boperate", "cooperate"},
      {"no-break space becomes a space", "a\u00A0b", "a b"},
      {"paragraph ends trimmed", "  one  \n\n\t two \t", "one\n\ntwo"},
      {"three breaks in a row all join", "a-\nb-\nc", "abc"},
      {"non-ASCII lower-case letters join", "stra\u00DF-\n\u00E9e", "stra\u00DF\u00E9e"},
      {"control characters vanish", "a\x01" "b\x7F" "c\u0085d", "abcd"},
      {"line separator is white space", "one\u2028two", "one two"},
      {"trailing line feed", "one\n", "one"},
  };
  // The row's name is printed on failure, and EXPECT lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(text::normalize_paragraphs(c.in), c.out) << c.name;
}

TEST(ExcerptText, InvalidUtf8BytesAreKept) {
  // \xC3 opens a two-byte sequence that the string's end cuts off. The line feed between the bad
  // bytes must still become a space.
  const std::string raw = "a\xFF" "b\n\xC3";  // a stray byte, then a cut-off sequence
  EXPECT_EQ(text::normalize_paragraphs(raw), "a\xFF" "b \xC3");
}

}  // namespace
}  // namespace stackmere
