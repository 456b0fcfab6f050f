// The checks every translation request passes before any route runs: a
// non-blank text of at most 5000 characters and a plausible language code.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::translation {

inline constexpr size_t kMaxTranslationChars = 5000;

// `trimmed_text` is the text already trimmed of white space; its length
// counts Unicode scalar values. `target_language` is checked as given: 2 to
// 10 bytes of ASCII letters and "-". Failures are InvalidInput: "translation
// text is empty", "translation text exceeds 5000 characters", "invalid target
// language code".
Status check_translation_request(std::string_view trimmed_text, std::string_view target_language);

// Whether `code` is 2 to 10 bytes of ASCII letters and "-" (shared with the
// read-aloud request).
bool is_plausible_language_code(std::string_view code);

}  // namespace stackmere::translation
