// The model route of translation: whether the settings name a usable model
// endpoint for translation (the Assistant's own or another preset's saved
// profile), the output limit, the request (a collected chat completion or a
// raw "/completions" prompt), the answer's clean-up and the shared cache.
//
// What this file deliberately does not do: check the arguments or decide
// between the web and the model route (translate.h does), register the
// request for cancellation (a translation runs to its end), or retry.
//
// Threading: blocks the calling thread for the request; takes only the
// cache lock, for the lookup and the insertion.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "llm/chat_completion.h"
#include "llm/settings.h"
#include "translation/translation_cache.h"
#include "translation/translation_result.h"

namespace stackmere::translation {

// The endpoint a translation goes to; lives for one call.
struct TranslationEndpoint {
  std::string base_url;  // trimmed; never empty
  std::string api_key;   // as stored, maybe empty. Never log it.
  std::string model;     // trimmed translation model, else trimmed chat model; never empty
  std::string prompt;    // the stored template (trimmed when used)
  std::string request;   // trimmed; "auto" when blank
};

// None while the Assistant is off, when `translationPreset` names a preset
// without a profile, or when the source's base URL or both model names are
// blank. A blank `translationPreset`, or one equal to `preset`, means the top
// level of the settings.
std::optional<TranslationEndpoint> resolve_translation_endpoint(const llm::LlmSettings& settings);

// The output limit for a text of `chars` characters: min(chars / 2, 3584) + 512.
uint32_t translation_token_limit(size_t chars);

// The compact raw-completion body, members in ascending key order:
// max_tokens, model, prompt, stop ["<end_of_turn>"], stream false,
// temperature 0.0.
std::string raw_completion_body(std::string_view model, std::string_view prompt, uint32_t max_tokens);

// POSTs a raw prompt to "/completions" under the settings' endpoint with a
// 120 s bound and reads the first choice's "text" and "finish_reason".
// Failure (Model): the provider client's texts, or "the endpoint returned
// no completion" for a reply without a non-empty "choices" array. A raised
// `stop` (may be null) ends the transfer at its next step, with Translation
// kProgramEndingCause.
Result<llm::CompletionOutcome> raw_completion(const llm::ChatRequestSettings& settings, std::string_view prompt,
                                              uint32_t max_tokens, const std::atomic<bool>* stop = nullptr);

// Reads a raw-completion reply: the first choice's "text" and
// "finish_reason" (members of another type count as absent). Failure
// (Model): "the endpoint returned no completion" for a reply without a
// non-empty "choices" array.
Result<llm::CompletionOutcome> read_raw_completion(const Json& value);

// Translates a trimmed, checked text through `endpoint`. A cached result
// under (model, target, text) answers at once. Failure: the request's Model
// errors unchanged; Translation with the empty-answer text when nothing is
// left after clean-up, or with the length text when the answer was cut off.
// Only a success is cached. A raised `stop` ends the request as translate.h
// says (what arrived before it is neither answered nor cached).
Result<TranslationResult> translate_with_model(const TranslationEndpoint& endpoint, const llm::LlmSettings& settings,
                                               std::string_view text, std::string_view target_language,
                                               TranslationCache& cache, const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::translation
