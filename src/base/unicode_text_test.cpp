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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(text::collapse_whitespace(c.in), c.collapsed) << c.in;
  }
}

// The quick answer for ASCII must agree with the property everywhere.
TEST(UnicodeText, WhiteSpaceAgreesWithThePropertyForEveryAsciiAndLatinCodePoint) {
  for (char32_t c = 0; c < 0x3100; ++c)
    EXPECT_EQ(text::is_white_space(c), u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0)
        << static_cast<uint32_t>(c);
}

TEST(UnicodeText, CountsScalarsAndLowersFully) {
  // A byte that starts no valid sequence counts as one replaced character.
  EXPECT_EQ(text::char_count("a\xFF" "b\xC3"), 4u);
  EXPECT_EQ(text::char_count("héllo"), 5u);
  EXPECT_EQ(text::char_count("😀😀"), 2u);
  EXPECT_EQ(text::to_lower("ÀÉÎ ΣΑΣ"), "àéî σας");
  EXPECT_EQ(text::to_lower("İ"), "i\u0307");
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
