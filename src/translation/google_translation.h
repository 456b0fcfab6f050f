// The web route of translation: the request to the public web translation
// endpoint (POST "/translate_a/single", form fields client=gtx, sl=auto, tl,
// dt=t, q), the meaning of its statuses, the reading of its reply (an array
// whose element 0 lists the translated segments and whose element 2 names
// the detected language), and the one shared client of the route.
//
// What this file deliberately does not do: check the arguments, choose the
// route or fall back to the model (translate.h does).
//
// Threading: any thread; the shared client is built once, on first use, and
// pools its connections. The cache lock is taken only for the lookup and the
// insertion, never across the request.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "http/web_http_client.h"
#include "translation/translation_cache.h"
#include "translation/translation_result.h"

namespace stackmere::translation {

// The engine name of this route, also its part of the cache key.
inline constexpr std::string_view kGoogleEngine = "google";
inline constexpr std::string_view kGoogleTranslatePath = "/translate_a/single";
inline constexpr std::string_view kTranslationUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 "
    "Safari/537.36";

// The form body: client=gtx&sl=auto&tl=<target>&dt=t&q=<text>, form-encoded.
std::string google_translation_form(std::string_view target_language, std::string_view text);

// The error of a status outside 200-299: TranslationRateLimited for 403 and
// 429, Translation otherwise (502-504: the service is unavailable; any other:
// "the translation service answered <status>").
AppError google_error_message(long status);

// Reads a parsed reply. Failure (Translation): "unexpected response shape"
// unless the value is a non-empty array whose element 0 is an array;
// "translation response did not contain text" when no segment gave text.
Result<TranslationResult> parse_google_translation(const Json& value);

// The route's one client, built on first use with the browser user agent
// and 5 s / 15 s time-outs. A failed build is remembered: every later call
// fails at once with the same Translation error. The client lives until the
// process ends.
Result<http::WebHttpClient*> translation_http_client();

// The whole web route for a trimmed, checked text: the cache (key "google",
// target, text), the request to `base_url` + "/translate_a/single", the
// status, the reply, and the insertion of a success. Failure: the errors
// above, or Translation with the client's text for transport and decode
// failures. Nothing is cached on failure. A raised `stop` ends the request
// as translate.h says.
Result<TranslationResult> translate_with_google(std::string_view base_url, std::string_view text,
                                                std::string_view target_language, TranslationCache& cache,
                                                const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::translation
