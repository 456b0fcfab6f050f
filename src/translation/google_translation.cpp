// The web translation request, its statuses and its reply.
#include "translation/google_translation.h"

#include <mutex>

#include "llm/provider_errors.h"
#include "translation/web_service_hosts.h"

namespace stackmere::translation {

// form_encode escapes the values, so an "&" in the text cannot start a new field: "Hello world &
// more" is sent as q=Hello+world+%26+more.
std::string google_translation_form(std::string_view target_language, std::string_view text) {
  return http::form_encode({{"client", "gtx"},
                      {"sl", "auto"},
                      {"tl", std::string(target_language)},
                      {"dt", "t"},
                      {"q", std::string(text)}});
}

AppError google_error_message(long status) {
  if (status == 403 || status == 429) {
    return AppError::translation_rate_limited(
        "Google is rate-limiting translations from this network. It clears on its own \u2014 wait a few minutes, or "
        "set a translation model up in Settings.");
  }
  if (status == 502 || status == 503 || status == 504) {
    return AppError::translation("The translation service is unavailable. Try again.");
  }
  return AppError::translation("the translation service answered " + std::to_string(status));
}

Result<TranslationResult> parse_google_translation(const Json& value) {
  if (!value.is_array() || value.empty() || !value[0].is_array()) {
    return AppError::translation("unexpected response shape");
  }
  TranslationResult result;
  for (const Json& segment : value[0]) {
    // A segment of another shape is skipped and does not fail the reply. Texts are joined with
    // nothing between them, so spacing comes from the segments themselves: "Hallo " and "Welt"
    // give "Hallo Welt".
    if (segment.is_array() && !segment.empty() && segment[0].is_string()) {
      result.translated_text += segment[0].get<std::string>();
    }
  }
  if (result.translated_text.empty()) return AppError::translation("translation response did not contain text");
  // The size is checked first because indexing a const JSON array past its end is undefined. A
  // missing or non-string language leaves the field unset, and the translation still succeeds.
  if (value.size() > 2 && value[2].is_string()) result.detected_source_language = value[2].get<std::string>();
  result.engine = std::string(kGoogleEngine);
  return result;
}

Result<http::WebHttpClient*> translation_http_client() {
  // The outcome of the one build stays for the life of the process.
  static std::once_flag once;
  // Ownership stays here; callers get a plain pointer and must not delete it.
  static std::unique_ptr<http::WebHttpClient> client;
  static std::string build_error;
  // Threads that arrive during the first build wait for it. A failed build still returns normally
  // from the lambda, so call_once counts it as done and does not try again.
  std::call_once(once, [] {
    http::WebClientOptions options;
    options.user_agent = std::string(kTranslationUserAgent);
    options.failure_kind = ErrorKind::Translation;
    auto built = http::build_web_http_client(options);
    if (built.ok()) {
      client = std::move(built).value();
    } else {
      build_error = built.error().cause();
    }
  });
  if (!client) return AppError::translation(build_error);
  return client.get();
}

Result<TranslationResult> translate_with_google(std::string_view base_url, std::string_view text,
                                                std::string_view target_language, TranslationCache& cache,
                                                const std::atomic<bool>* stop) {
  const std::string key = translation_cache_key(kGoogleEngine, target_language, text);
  // A hit returns before the client or the URL is needed, so cached text is served even when
  // either of them would fail.
  if (auto hit = cache.find(key)) return *hit;

  SM_TRY_ASSIGN(http::WebHttpClient * client, translation_http_client());
  SM_TRY_ASSIGN(http::ParsedUrl url, web_service_url(base_url, kGoogleTranslatePath, ErrorKind::Translation));
  http::WebRequest request{url, google_translation_form(target_language, text), stop};
  SM_TRY_ASSIGN(http::WebResponse response, client->send(request));
  // The status is judged before the body is parsed, so an error page is reported by its status and
  // not as a decode failure.
  if (response.status < 200 || response.status > 299) return google_error_message(response.status);

  // With exceptions off, a malformed body yields a discarded value, which must be tested before
  // anything reads it.
  Json value = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return AppError::translation(http::fault_description(http::TransportFault::Decode, url));
  }
  SM_TRY_ASSIGN(TranslationResult result, parse_google_translation(value));
  // Reached only after every check has passed, which is what keeps failures out of the cache.
  cache.store(key, result);
  return result;
}

}  // namespace stackmere::translation
