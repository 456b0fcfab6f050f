// The voice list and system synthesis of a platform without system voices.
#include "tts/system_voices.h"

#include <exception>
#include <future>

namespace stackmere::tts {

namespace {

// Runs `job` on a thread of its own and waits; a job that throws (or whose
// thread cannot start) becomes "speech task failed: ...".
template <class T, class Job>
Result<T> run_blocking_job(Job job) {
  try {
    return std::async(std::launch::async, std::move(job)).get();
  } catch (const std::exception& failure) {
    return AppError::speech(std::string("speech task failed: ") + failure.what());
  }
}

}  // namespace

Json system_voice_json(const SystemVoice& voice) {
  Json json = Json::object();
  json["id"] = voice.id;
  json["name"] = voice.name;
  json["lang"] = voice.lang;
  json["quality"] = voice.quality;
  return json;
}

Result<std::vector<SystemVoice>> list_system_voices() {
  return run_blocking_job<std::vector<SystemVoice>>([]() -> Result<std::vector<SystemVoice>> {
    return std::vector<SystemVoice>{};
  });
}

Result<std::vector<uint8_t>> synthesize_system_speech(std::string_view, std::string_view, float) {
  return run_blocking_job<std::vector<uint8_t>>([]() -> Result<std::vector<uint8_t>> {
    return AppError::speech("system speech is available on macOS only");
  });
}

}  // namespace stackmere::tts
