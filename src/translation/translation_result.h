// TranslationResult: the answer of one translation, whichever route made it,
// and its JSON form for the page.
//
// Threading: plain values, any thread.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"

namespace stackmere::translation {

struct TranslationResult {
  std::string translated_text;
  std::optional<std::string> detected_source_language;  // what the web service detected; none on the model route
  std::string engine;  // "google" for the web route; the model name for the model route

  bool operator==(const TranslationResult&) const = default;
};

// Page contract (keys in this order): translatedText, detectedSourceLanguage
// (null when none), engine.
Json translation_result_json(const TranslationResult& result);

}  // namespace stackmere::translation
