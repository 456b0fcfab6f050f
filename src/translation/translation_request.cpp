// Argument checks of a translation request.
#include "translation/translation_request.h"

#include <string>

#include "base/unicode_text.h"

namespace stackmere::translation {

// Both checks work on the given bytes without changing them and stop at the first fault, so a
// request that is empty and also has a bad language code reports only the empty text.
bool is_plausible_language_code(std::string_view code) {
  if (code.size() < 2 || code.size() > 10) return false;
  for (char c : code) {
    // Comparing ranges by hand keeps the locale out of it and refuses the bytes of non-ASCII
    // letters, such as 0xC3.
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && c != '-') return false;
  }
  return true;
}

Status check_translation_request(std::string_view trimmed_text, std::string_view target_language) {
  if (trimmed_text.empty()) return AppError::invalid_input("translation text is empty");
  if (text::char_count(trimmed_text) > kMaxTranslationChars) {
    return AppError::invalid_input("translation text exceeds " + std::to_string(kMaxTranslationChars) +
                                   " characters");
  }
  if (!is_plausible_language_code(target_language)) return AppError::invalid_input("invalid target language code");
  return {};
}

}  // namespace stackmere::translation
