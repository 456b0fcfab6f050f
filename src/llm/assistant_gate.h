// Whether the assistant may answer at all: switched on, with an address and a
// chat model. Every command that asks the chat model tries this first, before
// looking at its input.
//
// Threading: pure function, any thread.
#pragma once

#include "base/app_error.h"
#include "llm/settings.h"

namespace stackmere::llm {

// The cause of the Model error when the assistant is not ready.
inline constexpr const char* kAssistantNotConfigured =
    "the assistant is not configured \u2014 set a provider and model in Settings";

// Succeeds when `enabled` is true and `baseUrl` and `chatModel` are not blank
// (Unicode white space trimmed); otherwise Model kAssistantNotConfigured.
Status require_configured_assistant(const LlmSettings& settings);

}  // namespace stackmere::llm
