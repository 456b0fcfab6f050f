// Online read-aloud: spoken audio (MP3) for one short piece of text from the
// public web read-aloud endpoint, handed back as the reply body's bytes.
// Nothing is cached and the content type is not checked.
//
// Threading: blocks the calling thread for the request; no lock. Each call
// builds its own client (nothing is shared between calls).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace stackmere::tts {

inline constexpr std::string_view kReadAloudUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Stackmere/0.1 read-aloud";

// Trims `text`, checks it and `language` (InvalidInput), GETs the audio from
// `base_url` + "/translate_tts" and answers the body unchanged. Failure
// (Speech): the client's text for a build, transport or read failure or a
// status from 400 to 599; "empty audio response" for an empty body. A
// raised `stop` (the program ending; may be null) ends the request within
// about a second with Speech kProgramEndingCause.
Result<std::vector<uint8_t>> synthesize_online_speech(std::string_view base_url, std::string_view text,
                                                      std::string_view language,
                                                      const std::atomic<bool>* stop = nullptr);

}  // namespace stackmere::tts
