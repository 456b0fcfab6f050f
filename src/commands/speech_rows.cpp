// The speech family's rows: translation and read-aloud.
// The rows sit here, beside the family's bodies (commands/speech*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/speech.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

std::vector<CommandSpec> speech_command_rows() {
  return {
      {"list_system_voices", CommandKind::Async, {}, kInjectNone, DbLock::None, list_system_voices, {"SystemVoice", true},
       "Lists the system voices (none on this platform)."},
      {"synthesize_speech", CommandKind::Async, {req("text", T::String), req("language", T::String)}, kInjectNone, DbLock::None, synthesize_speech, "bytes",
       "Reads text aloud with the online voice (MP3 bytes)."},
      {"synthesize_system_speech", CommandKind::Async, {req("text", T::String), req("voice", T::String), req("rate", T::Float32)}, kInjectNone, DbLock::None, synthesize_system_speech, "bytes",
       "Reads text aloud with a system voice (refused on this platform)."},
      {"translate_text", CommandKind::Async, {req("text", T::String), req("targetLanguage", T::String)}, kInjectState, DbLock::None, translate_text, "TranslationResult",
       "Translates text through the web service or the model."},
  };
}

}  // namespace stackmere::commands
