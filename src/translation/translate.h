// One translation request from start to answer: the argument checks, the
// choice between the model route and the web route, and the fall-back to
// the model when the web service limits the rate.
//
// What this file deliberately does not do: load the settings (the command
// does, afresh for every call) or know where the web service lives (the
// caller passes its base URL).
//
// Threading: blocks the calling thread for the requests; takes only the
// cache lock, briefly.
#pragma once

#include <atomic>
#include <string_view>

#include "base/app_error.h"
#include "llm/settings.h"
#include "translation/translation_cache.h"
#include "translation/translation_result.h"

namespace stackmere::translation {

// Trims `text`, checks it and `target_language` (InvalidInput), then:
//  - provider exactly "model" with a usable endpoint: the model route's
//    answer, success or failure, with no fall-back;
//  - otherwise the web route at `web_base_url`; when it is rate-limited the
//    model route answers if any endpoint is usable (whatever the provider
//    setting says), else the call fails as Translation with the rate-limit
//    text. No other web failure falls back.
// A raised `stop` (the program ending; may be null) ends the request within
// about a second with Translation kProgramEndingCause; nothing is cached.
Result<TranslationResult> translate(const llm::LlmSettings& settings, std::string_view text,
                                    std::string_view target_language, std::string_view web_base_url,
                                    TranslationCache& cache, const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::translation
