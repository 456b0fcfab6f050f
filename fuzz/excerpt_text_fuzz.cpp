// The excerpt normaliser on any captured text: the clean form never begins
// or ends with white space, holds no carriage return, no run of blank lines
// and none of the invisible characters, and cleaning it again changes
// nothing (a repaired excerpt stays as it is on the next repair).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/unicode_text.h"
#include "fuzz_checks.h"
#include "text/excerpt_text.h"

namespace {

bool is_invisible(char32_t c) {
  return c == 0xAD || c <= 0x08 || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F) ||
         (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
}

bool holds_invisible(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (is_invisible(stackmere::text::next_code_point(text, i))) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stackmere::text;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool valid = stackmere::fuzz::is_valid_utf8(input);

  // Removing a character can join the invalid bytes on either side into a
  // new character, so the repeat-changes-nothing rules hold for UTF-8 text.
  const std::string stripped = strip_invisible_chars(input);
  if (valid) {
    FUZZ_CHECK(strip_invisible_chars(stripped) == stripped);
    FUZZ_CHECK(!holds_invisible(stripped));
  }

  const std::string clean = normalize_paragraphs(input);
  FUZZ_CHECK(clean.find('\r') == std::string::npos);
  FUZZ_CHECK(clean.find("\n\n\n") == std::string::npos);
  if (valid) {
    FUZZ_CHECK(stackmere::fuzz::is_valid_utf8(clean));
    FUZZ_CHECK(!holds_invisible(clean));
    FUZZ_CHECK(trim(clean) == clean);
  }
  if (valid) {
    const std::string again = normalize_paragraphs(clean);
    if (again != clean) std::fprintf(stderr, "cleaning again changes it:\n[%s]\n[%s]\n", clean.c_str(), again.c_str());
    FUZZ_CHECK(again == clean);
  }

  const std::string paragraph = clean_paragraph(input);
  if (valid) FUZZ_CHECK(trim(paragraph) == paragraph);
  return 0;
}
