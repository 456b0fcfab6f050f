#include "text/excerpt_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json.h"

namespace stackmere {
namespace {

// The page cleans new excerpts with its own twin of this normaliser; both
// read one table of cases, whose "backend" column is this side's answer.
TEST(ExcerptText, NormalizeParagraphsCases) {
  const std::filesystem::path table =
      std::filesystem::path(STACKMERE_SOURCE_DIR) / "web" / "src" / "lib" / "excerpt_text_cases.json";
  std::ifstream in(table);
  ASSERT_TRUE(in) << "cannot read " << table;
  const Json cases = Json::parse(in);
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    EXPECT_EQ(text::normalize_paragraphs(c.at("input").get<std::string>()), c.at("backend").get<std::string>())
        << c.at("name").get<std::string>();
  }
}

TEST(ExcerptText, InvalidUtf8BytesAreKept) {
  const std::string raw = "a\xFF" "b\n\xC3";  // a stray byte, then a cut-off sequence
  EXPECT_EQ(text::normalize_paragraphs(raw), "a\xFF" "b \xC3");
}

}  // namespace
}  // namespace stackmere
