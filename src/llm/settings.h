// The assistant's settings: the record `LlmSettings` with its defaults, the
// file `llm.json` in the data directory that holds it, and the API keys,
// which live in the credential store (one entry per preset) and never in the
// file.
//
// There is no settings object kept in memory: every request loads the file
// afresh, so a saved change applies to the next request. Only the command
// `save_llm_settings` writes it.
//
// What this file deliberately does not do: apply a page's patch (the command
// body does), check URLs or model names (the request code does), or log or
// return a key in any text.
//
// Threading: no lock guards the file. Loads may run on any thread at any
// time; saves come from the command thread one at a time. The file is
// replaced atomically (written under a temporary name, then renamed over
// llm.json), so a concurrent load sees either the old or the new content.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "llm/credential_store.h"

namespace stackmere::llm {

// The endpoint fields of one preset. Persisted: the JSON keys of each field
// (written in this order) are part of llm.json.
struct LlmProfile {
  std::string base_url;            // "baseUrl"
  std::string chat_model;          // "chatModel"
  std::string embedding_model;     // "embeddingModel"
  std::string translation_model;   // "translationModel"
  std::string translation_prompt;  // "translationPrompt"
  std::string translation_request; // "translationRequest"
  std::string api_key;             // "apiKey": always written empty; filled from the credential store

  bool operator==(const LlmProfile&) const = default;
};

// The whole settings record. Persisted: keys in llm.json in this order, with
// these defaults for a missing key.
struct LlmSettings {
  bool enabled = false;                                // "enabled"
  std::string preset = "ollama";                       // "preset": stored as given, untrimmed
  std::string base_url = "http://127.0.0.1:11434/v1";  // "baseUrl"
  std::string chat_model;                              // "chatModel"
  std::string embedding_model;                         // "embeddingModel"
  std::string translation_model;                       // "translationModel"
  std::string translation_prompt;                      // "translationPrompt": holds {text} and {language}
  std::string translation_request = "auto";            // "translationRequest": "auto" | "chat" | "prompt" ("" reads as "auto")
  std::string api_key;                                 // "apiKey": key of the active preset; never in the file
  std::string translation_provider = "google";         // "translationProvider": "google" | "model"
  std::string translation_preset;                      // "translationPreset": "" = the active endpoint
  bool strict = true;                                  // "strict"
  std::string answer_language;                         // "answerLanguage"
  float temperature = 0.2f;                            // "temperature"
  std::map<std::string, LlmProfile> profiles;          // "profiles": preset -> its saved endpoint

  bool operator==(const LlmSettings&) const = default;
};

// The file name inside the data directory. Persisted.
inline constexpr const char* kLlmSettingsFile = "llm.json";
// Where a save keeps an llm.json that it replaces without having been able
// to read it. Persisted: the user's to look at.
inline constexpr const char* kUnreadableLlmSettingsFile = "llm.json.unreadable";

// The credential-store entry that holds the key of `preset` (the preset
// exactly as stored): "com.stackmere.app/llm-api-key/<preset>". Persisted.
std::string api_key_entry_name(std::string_view preset);

LlmSettings default_llm_settings();

// The seven endpoint fields of the top level (the active preset) as a profile.
LlmProfile active_endpoint(const LlmSettings& settings);
// Sets the seven endpoint fields of the top level from `endpoint`.
void set_active_endpoint(LlmSettings& settings, const LlmProfile& endpoint);

// The endpoint saved for `preset` in `settings.profiles`, keys filled in;
// nullptr when that preset has no profile. Points into `settings`. Callers
// that want "the active preset unless another is named" compare the name
// with `settings.preset` first and use active_endpoint() for a match.
const LlmProfile* saved_endpoint(const LlmSettings& settings, std::string_view preset);

// The settings as llm.json holds them, by the reading rules below, without
// asking the credential store: every key is what the file holds (empty but
// for a file of an earlier version). For work that sends no request and so
// needs no key, and must not wait on a locked keyring.
LlmSettings load_llm_settings_file(const std::filesystem::path& data_dir);

// Loads the settings from `data_dir`/llm.json and fills in the keys; the
// caller owns the returned record (keys included: never log or send it).
// Never fails and never writes:
//  - a file that cannot be read (absent, refused, a directory) gives the
//    defaults silently;
//  - a file that breaks the reading rules (not JSON, not an object, a key
//    twice, a value of the wrong type, null for a string) gives the defaults
//    and one error-level record under "app_lib::llm::settings":
//    "ignoring unreadable llm.json: <reason>" (the reason names positions and
//    keys, never values);
//  - every empty `apiKey` (top level: entry of `preset`; each profile: entry
//    of its preset) is taken from `store`; an absent entry or an unreadable
//    store gives "". A non-empty key found in the file (an earlier version
//    wrote it there) is kept. Each entry is read at most once, and once a
//    read fails no further entry is asked for (a locked keyring would make
//    each wait the store's whole bound).
// Values are taken as they stand: nothing is trimmed or normalised.
LlmSettings load_llm_settings(const std::filesystem::path& data_dir, CredentialStore& store);
// The same with process_credential_store().
LlmSettings load_llm_settings(const std::filesystem::path& data_dir);

// A load as load_llm_settings makes it, and what it could not learn: when the
// active preset's key was to be read and the store failed (locked, not
// answering, absent), `keyring_error` holds the store's display text ("io
// error: ..."), so the page can say the key's state is unknown instead of
// "no key". Empty when that key was read or came from the file. The text
// never holds a key.
struct LoadedLlmSettings {
  LlmSettings settings;
  std::string keyring_error;
};
LoadedLlmSettings load_llm_settings_with_key_state(const std::filesystem::path& data_dir, CredentialStore& store);
// The same with process_credential_store().
LoadedLlmSettings load_llm_settings_with_key_state(const std::filesystem::path& data_dir);

// Stores the keys and replaces llm.json with `settings`.
//  1. Each non-empty key (every profile's, and the top level's under
//     `preset`) is written to its entry unless the entry already holds it;
//     with `key_cleared`, the entry of the active preset is deleted (absent
//     is fine). No other entry is deleted. Each entry is read before it is
//     changed; a failed read, or a refused write or delete, fails with `Io`
//     (the store's text) before the file is touched, and the entries
//     already changed by this call are put back as they were.
//  2. The file is written with every `apiKey` empty, two-space indentation,
//     keys in declaration order, no newline after the closing brace; written
//     to a temporary file beside it and renamed over it. An llm.json there
//     that breaks the reading rules is first copied, as it stands, to
//     llm.json.unreadable (replacing an earlier copy). Failure: `Io` with
//     the system's text; llm.json is unchanged (the keys stay stored).
Status write_llm_settings(const std::filesystem::path& data_dir, const LlmSettings& settings, bool key_cleared,
                          CredentialStore& store);
// The same with process_credential_store().
Status write_llm_settings(const std::filesystem::path& data_dir, const LlmSettings& settings, bool key_cleared);

// The file's reading rules over a text, keys as the text holds them (no store
// involved). Failure: `InvalidInput` with the reason used in the log record.
Result<LlmSettings> parse_llm_settings(std::string_view text);

// The file's text for `settings`, every `apiKey` written empty. Failure (a
// text that is not UTF-8): `InvalidInput` "could not encode settings: ...".
Result<std::string> encode_llm_settings(const LlmSettings& settings);

// `LlmSettingsView`, what the page may see (page contract, keys in this
// order): enabled, preset, baseUrl, chatModel, embeddingModel,
// translationModel, translationPrompt, translationRequest, hasApiKey,
// translationProvider, translationPreset, strict, answerLanguage,
// temperature; then `keyringError` (the text of LoadedLlmSettings), only
// when `keyring_error` is not empty: `hasApiKey` is then false only because
// the key could not be read. Neither the key nor the profiles are part of it.
Json llm_settings_view(const LlmSettings& settings, std::string_view keyring_error = {});

// `temperature` as a JSON number in the shortest form that reads back to the
// same single-precision value (0.2f is written 0.2).
Json float_json(float value);

}  // namespace stackmere::llm
