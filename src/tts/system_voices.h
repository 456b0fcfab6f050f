// Operating-system voices. This build has no system speech engine (the
// desktops it runs on offer no speech interface it uses), so the voice list
// is always empty and system synthesis always fails with a fixed text; the
// page then reads aloud with its other engines. Both run as one blocking job
// so that an engine that blocks could take their place unchanged.
//
// Threading: any thread; each call runs its job on a thread of its own and
// waits for it. No lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"

namespace stackmere::tts {

// One voice, as the page lists it.
struct SystemVoice {
  std::string id;       // what synthesize_system_speech takes
  std::string name;     // display name
  std::string lang;     // language tag
  std::string quality;  // "default", "enhanced" or "premium"
};

// Page contract (keys in this order): id, name, lang, quality.
Json system_voice_json(const SystemVoice& voice);

// The voices of this platform: none. Failure (Speech): "speech task failed:
// " and the job's failure, when the job could not finish.
Result<std::vector<SystemVoice>> list_system_voices();

// Always fails (Speech): "system speech is available on macOS only", or
// "speech task failed: ..." when the job could not finish.
Result<std::vector<uint8_t>> synthesize_system_speech(std::string_view text, std::string_view voice, float rate);

}  // namespace stackmere::tts
