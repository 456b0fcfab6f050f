// The online read-aloud request and its reply.
#include "tts/online_speech.h"

#include <string>

#include "base/unicode_text.h"
#include "http/web_http_client.h"
#include "tts/speech_request.h"

namespace stackmere::tts {

// Carries one read-aloud request from raw text to audio bytes, leaving at the first step that
// fails. Bad arguments are therefore refused before a client is built or an address formed.
Result<std::vector<uint8_t>> synthesize_online_speech(std::string_view base_url, std::string_view text,
                                                      std::string_view language, const std::atomic<bool>* stop) {
  // The same trimmed copy is checked and sent, so the length limit applies to exactly what goes
  // into the address.
  const std::string trimmed = text::trim(text);
  SM_TRY(check_speech_request(trimmed, language));

  http::WebClientOptions options;
  options.user_agent = std::string(kReadAloudUserAgent);
  // Gives the client's own failures the Speech kind, matching the errors made below.
  options.failure_kind = ErrorKind::Speech;
  SM_TRY_ASSIGN(auto client, http::build_web_http_client(options));
  SM_TRY_ASSIGN(http::ParsedUrl url, speech_url(base_url, trimmed, language));
  SM_TRY_ASSIGN(http::WebResponse response, client->send(http::WebRequest{url, std::nullopt, stop}));
  if (response.status >= 400 && response.status <= 599) {
    return AppError::speech(http::failed_status_description(response.status, url));
  }
  // A status outside 400 to 599 is not enough for success: a 204 reply without a body ends here as
  // an error.
  if (response.body.empty()) return AppError::speech("empty audio response");
  return std::vector<uint8_t>(response.body.begin(), response.body.end());
}

}  // namespace stackmere::tts
