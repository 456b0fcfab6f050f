// The request of online read-aloud: the argument checks (a non-blank text of
// at most 200 characters, a plausible language code) and the address of the
// web read-aloud endpoint ("/translate_tts" with its fixed query pairs).
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/app_error.h"
#include "http/endpoint_url.h"

namespace stackmere::tts {

inline constexpr size_t kMaxSpeechChars = 200;
inline constexpr std::string_view kReadAloudPath = "/translate_tts";

// `trimmed_text` is already trimmed; its length counts Unicode scalar
// values. Failures are InvalidInput: "speech text is empty", "speech text
// exceeds 200 characters", "invalid language code".
Status check_speech_request(std::string_view trimmed_text, std::string_view language);

// `base_url` + "/translate_tts" with the query ie=UTF-8, client=tw-ob,
// tl=<language>, total=1, idx=0, textlen=<characters of the text>, q=<text>,
// form-encoded in that order. Failure (Speech): a base that is not an
// absolute http(s) URL.
Result<http::ParsedUrl> speech_url(std::string_view base_url, std::string_view trimmed_text,
                                  std::string_view language);

}  // namespace stackmere::tts
