// Route choice and rate-limit fall-back of a translation.
#include "translation/translate.h"

#include <string>

#include "base/unicode_text.h"
#include "translation/google_translation.h"
#include "translation/model_translation.h"
#include "translation/translation_request.h"

namespace stackmere::translation {

Result<TranslationResult> translate(const llm::LlmSettings& settings, std::string_view text,
                                    std::string_view target_language, std::string_view web_base_url,
                                    TranslationCache& cache, const std::atomic<bool>* stop) {
  // Both routes get this trimmed copy, so texts that differ only in outer white space share one
  // cache key.
  const std::string trimmed = text::trim(text);
  // Comes before the route choice, so rejected arguments cost no request.
  SM_TRY(check_translation_request(trimmed, target_language));

  // Without a usable endpoint this falls through to the web route instead of failing.
  if (settings.translation_provider == "model") {
    if (auto endpoint = resolve_translation_endpoint(settings)) {
      return translate_with_model(*endpoint, settings, trimmed, target_language, cache, stop);
    }
  }

  auto web = translate_with_google(web_base_url, trimmed, target_language, cache, stop);
  // Success and every failure other than the rate limit leave here unchanged.
  if (web.ok() || web.error().kind() != ErrorKind::TranslationRateLimited) return web;

  // The rate limit is the one web failure the model may answer instead.
  if (auto endpoint = resolve_translation_endpoint(settings)) {
    return translate_with_model(*endpoint, settings, trimmed, target_language, cache, stop);
  }
  // Keeps the cause but changes the kind, so the caller sees an ordinary Translation error, not
  // TranslationRateLimited.
  return AppError::translation(web.error().cause());
}

}  // namespace stackmere::translation
