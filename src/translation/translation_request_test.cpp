// Argument checks of a translation request: length limits in characters and
// the shape of the target language code.
#include "translation/translation_request.h"

#include <gtest/gtest.h>

#include <string>

namespace stackmere::translation {
namespace {

// Runs a table of text and language pairs through check_translation_request and compares the whole
// error message, with an empty string for success. The rows straddle the limits: 5000 and 5001
// characters, 10 and 11 letters of language code. The long texts come from repeating a unit that
// may itself be several bytes, which separates a character count from a byte count.
std::string repeat(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(TranslationRequest, ChecksTextAndTargetLanguage) {
  struct Case {
    std::string text;
    std::string language;
    std::string error;  // empty: passes
  };
  const Case cases[] = {
      {"Hello", "de", ""},
      {"Hello", "zh-CN", ""},
      {"Hello", "pt-BR", ""},
      {"Hello", "abcdefghij", ""},
      {repeat("a", 5000), "de", ""},
      {repeat("\xF0\x9F\x98\x80", 5000), "de", ""},  // 20000 bytes, 5000 characters
      {"", "de", "invalid input: translation text is empty"},
      {repeat("a", 5001), "de", "invalid input: translation text exceeds 5000 characters"},
      {"Hello", "zh_CN", "invalid input: invalid target language code"},
      {"Hello", "d", "invalid input: invalid target language code"},
      {"Hello", "abcdefghijk", "invalid input: invalid target language code"},
      {"Hello", " de", "invalid input: invalid target language code"},
      {"Hello", "d\xC3\xA9", "invalid input: invalid target language code"},
  };
  for (const Case& c : cases) {
    Status status = check_translation_request(c.text, c.language);
    // The expected text includes the "invalid input: " prefix, so a change of error kind fails
    // here too. A failing row prints the size of its text in bytes, as the text itself can be
    // 20000 bytes long.
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error) << c.language << " / " << c.text.size();
  }
}

}  // namespace
}  // namespace stackmere::translation
