// Argument checks and the address of an online read-aloud request.
#include "tts/speech_request.h"

#include <string>

#include "base/unicode_text.h"
#include "translation/translation_request.h"
#include "translation/web_service_hosts.h"

namespace stackmere::tts {

// Checks the arguments of a read-aloud request and, as a separate step, builds its address.
// speech_url does not repeat the checks, so a caller has to run check_speech_request first on the
// same trimmed text. Bad arguments give InvalidInput, a bad base gives Speech.
Status check_speech_request(std::string_view trimmed_text, std::string_view language) {
  if (trimmed_text.empty()) return AppError::invalid_input("speech text is empty");
  if (text::char_count(trimmed_text) > kMaxSpeechChars) {
    return AppError::invalid_input("speech text exceeds " + std::to_string(kMaxSpeechChars) + " characters");
  }
  if (!translation::is_plausible_language_code(language)) return AppError::invalid_input("invalid language code");
  return {};
}

Result<http::ParsedUrl> speech_url(std::string_view base_url, std::string_view trimmed_text,
                                  std::string_view language) {
  SM_TRY_ASSIGN(http::ParsedUrl url, translation::web_service_url(base_url, kReadAloudPath, ErrorKind::Speech));
  // The pairs are added after any query the base already has, so a base ending in "?k=v" keeps
  // that pair in front.
  url.append_query_pair("ie", "UTF-8");
  url.append_query_pair("client", "tw-ob");
  url.append_query_pair("tl", language);
  url.append_query_pair("total", "1");
  url.append_query_pair("idx", "0");
  // Counted as in the limit check, in characters: one four-byte emoji gives textlen=1, not 4.
  url.append_query_pair("textlen", std::to_string(text::char_count(trimmed_text)));
  url.append_query_pair("q", trimmed_text);
  return url;
}

}  // namespace stackmere::tts
