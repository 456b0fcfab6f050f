// Where online read-aloud goes: the base address of the web read-aloud
// endpoint, taken from the environment variable STACKMERE_SPEECH_URL at
// start-up (the public host when unset or empty). Plain http is accepted
// only for a loopback host (localhost, 127.0.0.0/8, [::1]), so audio text
// never crosses a network in the clear; anything else must be https.
//
// What this file deliberately does not do: read the variable after start-up
// or send anything.
//
// Threading: pure function, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::tts {

inline constexpr const char* kSpeechUrlVariable = "STACKMERE_SPEECH_URL";

// The base address to use for `value` (the variable's text, none when
// unset). Failure (InvalidInput), naming the variable: not an absolute URL,
// a scheme other than http(s), or http to a host that is not loopback.
Result<std::string> speech_base_url_setting(std::optional<std::string_view> value);

}  // namespace stackmere::tts
