// See assistant_gate.h.
#include "llm/assistant_gate.h"

#include "base/unicode_text.h"

namespace stackmere::llm {

// Tests the switch first and then both texts trimmed, giving one shared error whichever of the
// three conditions fails.
Status require_configured_assistant(const LlmSettings& settings) {
  if (!settings.enabled || text::trim(settings.base_url).empty() || text::trim(settings.chat_model).empty())
    return AppError::model(kAssistantNotConfigured);
  return {};
}

}  // namespace stackmere::llm
