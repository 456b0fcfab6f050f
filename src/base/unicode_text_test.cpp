#include "base/unicode_text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <set>

#include "base/ids.h"

namespace stackmere {
namespace {

TEST(UnicodeText, TrimAndCollapseUseWhiteSpaceProperty) {
  struct Case { const char* in; const char* trimmed; const char* collapsed; };
  const Case cases[] = {
      {"  a  b ", "a  b", "a b"},
      {"\u00A0x\u3000y\u2028", "x\u3000y", "x y"},  // no-break, ideographic space, line separator
      {"\t\n\r ", "", ""},
      {"\u200Bz", "\u200Bz", "\u200Bz"},  // zero width space is not White_Space
      {"", "", ""},
      {"\xE2\x80", "\xE2\x80", "\xE2\x80"},  // a cut-off sequence reads as U+FFFD, not white space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(text::collapse_whitespace(c.in), c.collapsed) << c.in;
    EXPECT_EQ(text::is_blank(c.in), std::string(c.trimmed).empty()) << c.in;
  }
}

// The quick answer for ASCII must agree with the property everywhere.
TEST(UnicodeText, WhiteSpaceAgreesWithThePropertyForEveryAsciiAndLatinCodePoint) {
  for (char32_t c = 0; c < 0x3100; ++c)
    EXPECT_EQ(text::is_white_space(c), u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0)
        << static_cast<uint32_t>(c);
}

TEST(UnicodeText, TrimOneEndAndClip) {
  struct Case { const char* in; const char* start_trimmed; const char* end_trimmed; };
  const Case cases[] = {
      {" \u00A0a b\u3000 ", "a b\u3000 ", " \u00A0a b"},
      {"\t\n", "", ""},
      {"x", "x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim_start(c.in), c.start_trimmed) << c.in;
    EXPECT_EQ(text::trim_end(c.in), c.end_trimmed) << c.in;
  }
  // Scalars are counted, not bytes; a cut that ends in white space loses it.
  struct Clip { std::string in; size_t max; std::string out; };
  const Clip clips[] = {
      {"\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9"},
      {"\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9\u2026"},
      {"ab  cd", 4, "ab\u2026"},
      {"", 0, ""},
  };
  for (const auto& c : clips) EXPECT_EQ(text::clip_with_ellipsis(c.in, c.max), c.out) << c.in;
}

TEST(UnicodeText, CountsScalarsAndLowersFully) {
  // A byte that starts no valid sequence counts as one replaced character.
  EXPECT_EQ(text::char_count("a\xFF" "b\xC3"), 4u);
  EXPECT_EQ(text::char_count("héllo"), 5u);
  EXPECT_EQ(text::char_count("😀😀"), 2u);
  EXPECT_EQ(text::to_lower("ÀÉÎ ΣΑΣ"), "àéî σας");
  EXPECT_EQ(text::to_lower("İ"), "i\u0307");
}

// One U+FFFD per bad sequence, valid text (a genuine U+FFFD included) kept
// byte for byte, and the limit counted in scalar values, replacements included.
TEST(UnicodeText, LossyTextReplacesEachBadSequenceOnce) {
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"plain", std::string_view::npos, "plain"},
      {"h\xC3\xA9\xEF\xBF\xBD", std::string_view::npos, "h\xC3\xA9\xEF\xBF\xBD"},
      {"a\xFF" "b", std::string_view::npos, "a\xEF\xBF\xBD" "b"},
      {"cut \xE2\x82", std::string_view::npos, "cut \xEF\xBF\xBD"},
      {"\xC0\xAF", std::string_view::npos, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},
      {"\xFF\xFFz", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(text::utf8_lossy(c.in, c.max), c.out) << c.in;
}

TEST(Ids, UuidV7IsLowerHyphenatedAndIncreasing) {
  std::string previous;
  for (int i = 0; i < 2000; ++i) {
    std::string id = new_uuid_v7();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '7');
    EXPECT_GT(id, previous);
    previous = id;
  }
}

}  // namespace
}  // namespace stackmere
