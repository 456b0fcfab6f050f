// Reading, writing and viewing the assistant's settings; see settings.h.
//
// The reading rules are strict (a key twice, a value of the wrong type or a
// null string make the whole file unreadable), so the text is first walked
// by a SAX checker that catches what the DOM parser would silently accept
// (repeated keys) and reports positions without quoting the text, which may
// hold a key written by an earlier version.
#include "llm/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/file_writes.h"
#include "base/log.h"
#include "base/repeated_keys.h"

namespace stackmere::llm {

namespace {

constexpr const char* kSettingsLogTarget = "app_lib::llm::settings";

// --- Syntax and repeated keys -------------------------------------------------------

// Line and column (both 1-based) of byte `position` in `text`.
std::string where(std::string_view text, size_t position) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < position && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

// Parses the document strictly: the first repeated key or syntax error is a
// failure, whichever comes first. The reason never quotes the text.
Result<Json> parse_strictly(std::string_view text) {
  RepeatedKeyWatch watch;
  Json doc = parse_watching_keys(text, watch);
  if (!watch.repeats().empty()) return AppError::invalid_input("duplicate field `" + watch.repeats().front().key + "`");
  if (!doc.is_discarded()) return doc;
  size_t position = 0;
  try {
    Json again = Json::parse(text);  // only for the fault's position
  } catch (const Json::parse_error& e) {
    position = e.byte;
  } catch (const Json::exception&) {
  }
  // Deliberately not the parser's own message: it quotes the text it read.
  return AppError::invalid_input("not valid JSON at " + where(text, position > 0 ? position - 1 : 0));
}

// --- Typed fields ------------------------------------------------------------------------

// The JSON type of a value, never its content.
const char* type_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point";
    default: return "value";
  }
}

std::string type_error(const Json& value, const char* expected, const std::string& path) {
  return std::string("invalid type: ") + type_of(value) + ", expected " + expected + " at `" + path + "`";
}

// Reads `object[key]` into `out` when present; a wrong type sets `error`.
bool read_string(const Json& object, const char* key, const std::string& path, std::string& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) {
    error = type_error(*it, "a string", path + key);
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool read_bool(const Json& object, const char* key, bool& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) {
    error = type_error(*it, "a boolean", key);
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool read_float(const Json& object, const char* key, float& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number()) {
    error = type_error(*it, "f32", key);
    return false;
  }
  const float value = static_cast<float>(it->get<double>());
  // A value beyond single precision would be written back as null and make
  // the next load fail; refuse it here instead.
  if (!std::isfinite(value)) {
    error = std::string("number out of range at `") + key + "`";
    return false;
  }
  out = value;
  return true;
}

bool read_profile(const Json& value, const std::string& path, LlmProfile& out, std::string& error) {
  if (!value.is_object()) {
    error = type_error(value, "struct LlmProfile", path);
    return false;
  }
  const std::string prefix = path + ".";
  return read_string(value, "baseUrl", prefix, out.base_url, error) &&
         read_string(value, "chatModel", prefix, out.chat_model, error) &&
         read_string(value, "embeddingModel", prefix, out.embedding_model, error) &&
         read_string(value, "translationModel", prefix, out.translation_model, error) &&
         read_string(value, "translationPrompt", prefix, out.translation_prompt, error) &&
         read_string(value, "translationRequest", prefix, out.translation_request, error) &&
         read_string(value, "apiKey", prefix, out.api_key, error);
}

// --- Files -------------------------------------------------------------------------------------

// The whole content of a regular file; nullopt when it cannot be read for
// any reason.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> content;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string data;
    char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        content = std::move(data);
        break;
      }
      data.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return content;
}

// --- Keys ---------------------------------------------------------------------------------

// The keys of one load. Each entry is read once (the active preset's key
// stands both at the top level and in its profile), and after a failed read
// the store is not asked again: a locked keyring makes every call wait its
// whole bound for an unlock nobody gives, and the command thread would wait
// that long once more for every preset with a key.
class KeyReads {
 public:
  explicit KeyReads(CredentialStore& store) : store_(store) {}

  // The key stored for `preset`; empty when there is none or the store
  // cannot be read.
  std::string key_of(const std::string& preset) {
    if (auto known = read_.find(preset); known != read_.end()) return known->second;
    if (!failure_.empty()) return {};
    auto found = store_.read(api_key_entry_name(preset));
    if (!found.ok()) {
      failure_ = found.error().message();
      return {};
    }
    std::string key = found.value() ? *found.value() : std::string();
    read_[preset] = key;
    return key;
  }

  // The store's display text of the failed read; empty while none failed.
  const std::string& failure() const { return failure_; }

 private:
  CredentialStore& store_;
  std::map<std::string, std::string> read_;
  std::string failure_;
};

// Changes entries one by one and remembers how each stood, so a refusal
// part-way can put the earlier ones back. An entry is changed only once its
// earlier state is known.
class KeyChanges {
 public:
  explicit KeyChanges(CredentialStore& store) : store_(store) {}

  Status set(const std::string& name, const std::string& key) {
    auto before = store_.read(name);
    // A store that cannot be read (locked, gone) refuses the change too, after
    // waiting as long again: fail now, before anything changed.
    if (!before.ok()) return undo_after(before.error());
    if (before.value() == key) return {};
    Status done = store_.write(name, key);
    if (!done.ok()) return undo_after(done);
    earlier_.push_back({name, before.value()});
    return {};
  }

  Status clear(const std::string& name) {
    auto before = store_.read(name);
    if (!before.ok()) return undo_after(before.error());
    if (!before.value()) return {};
    Status done = store_.remove(name);
    if (!done.ok()) return undo_after(done);
    earlier_.push_back({name, before.value()});
    return {};
  }

 private:
  struct Earlier {
    std::string name;
    std::optional<std::string> value;
  };

  Status undo_after(Status failure) {
    for (auto it = earlier_.rbegin(); it != earlier_.rend(); ++it) {
      if (it->value) {
        (void)store_.write(it->name, *it->value);
      } else {
        (void)store_.remove(it->name);
      }
    }
    earlier_.clear();
    return failure;
  }

  CredentialStore& store_;
  std::vector<Earlier> earlier_;
};

Json profile_json(const LlmProfile& p) {
  // Persisted: the profile keys of llm.json, in this order; keys never written.
  Json out = Json::object();
  out["baseUrl"] = p.base_url;
  out["chatModel"] = p.chat_model;
  out["embeddingModel"] = p.embedding_model;
  out["translationModel"] = p.translation_model;
  out["translationPrompt"] = p.translation_prompt;
  out["translationRequest"] = p.translation_request;
  out["apiKey"] = "";
  return out;
}

}  // namespace

std::string api_key_entry_name(std::string_view preset) {
  return "com.stackmere.app/llm-api-key/" + std::string(preset);
}

LlmSettings default_llm_settings() { return LlmSettings{}; }

LlmProfile active_endpoint(const LlmSettings& s) {
  return {s.base_url, s.chat_model, s.embedding_model, s.translation_model, s.translation_prompt,
          s.translation_request, s.api_key};
}

void set_active_endpoint(LlmSettings& s, const LlmProfile& e) {
  s.base_url = e.base_url;
  s.chat_model = e.chat_model;
  s.embedding_model = e.embedding_model;
  s.translation_model = e.translation_model;
  s.translation_prompt = e.translation_prompt;
  s.translation_request = e.translation_request;
  s.api_key = e.api_key;
}

const LlmProfile* saved_endpoint(const LlmSettings& settings, std::string_view preset) {
  auto it = settings.profiles.find(std::string(preset));
  return it == settings.profiles.end() ? nullptr : &it->second;
}

Result<LlmSettings> parse_llm_settings(std::string_view text) {
  SM_TRY_ASSIGN(Json doc, parse_strictly(text));
  if (!doc.is_object()) return AppError::invalid_input(type_error(doc, "struct LlmSettings", "llm.json"));

  LlmSettings s = default_llm_settings();
  std::string error;
  // Persisted: the top-level keys of llm.json.
  bool ok = read_bool(doc, "enabled", s.enabled, error) && read_string(doc, "preset", "", s.preset, error) &&
            read_string(doc, "baseUrl", "", s.base_url, error) &&
            read_string(doc, "chatModel", "", s.chat_model, error) &&
            read_string(doc, "embeddingModel", "", s.embedding_model, error) &&
            read_string(doc, "translationModel", "", s.translation_model, error) &&
            read_string(doc, "translationPrompt", "", s.translation_prompt, error) &&
            read_string(doc, "translationRequest", "", s.translation_request, error) &&
            read_string(doc, "apiKey", "", s.api_key, error) &&
            read_string(doc, "translationProvider", "", s.translation_provider, error) &&
            read_string(doc, "translationPreset", "", s.translation_preset, error) &&
            read_bool(doc, "strict", s.strict, error) &&
            read_string(doc, "answerLanguage", "", s.answer_language, error) &&
            read_float(doc, "temperature", s.temperature, error);
  if (!ok) return AppError::invalid_input(error);
  if (auto it = doc.find("profiles"); it != doc.end()) {
    if (!it->is_object()) return AppError::invalid_input(type_error(*it, "a map", "profiles"));
    for (const auto& [preset, value] : it->items()) {
      LlmProfile profile;
      if (!read_profile(value, "profiles." + preset, profile, error)) return AppError::invalid_input(error);
      s.profiles[preset] = std::move(profile);
    }
  }
  return s;
}

Json float_json(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return Json(static_cast<double>(value));
  // The shortest single-precision text, read as a double, prints as that text.
  return Json(std::strtod(std::string(buffer, end).c_str(), nullptr));
}

Result<std::string> encode_llm_settings(const LlmSettings& s) {
  // Persisted: the top-level keys of llm.json, in this order; keys never written.
  Json out = Json::object();
  out["enabled"] = s.enabled;
  out["preset"] = s.preset;
  out["baseUrl"] = s.base_url;
  out["chatModel"] = s.chat_model;
  out["embeddingModel"] = s.embedding_model;
  out["translationModel"] = s.translation_model;
  out["translationPrompt"] = s.translation_prompt;
  out["translationRequest"] = s.translation_request;
  out["apiKey"] = "";
  out["translationProvider"] = s.translation_provider;
  out["translationPreset"] = s.translation_preset;
  out["strict"] = s.strict;
  out["answerLanguage"] = s.answer_language;
  out["temperature"] = float_json(s.temperature);
  Json profiles = Json::object();
  for (const auto& [preset, profile] : s.profiles) profiles[preset] = profile_json(profile);
  out["profiles"] = std::move(profiles);
  try {
    return out.dump(2);
  } catch (const Json::exception& e) {
    return AppError::invalid_input(std::string("could not encode settings: ") + e.what());
  }
}

Json llm_settings_view(const LlmSettings& s, std::string_view keyring_error) {
  // Page contract: `LlmSettingsView`, keys in this order.
  Json view = Json::object();
  view["enabled"] = s.enabled;
  view["preset"] = s.preset;
  view["baseUrl"] = s.base_url;
  view["chatModel"] = s.chat_model;
  view["embeddingModel"] = s.embedding_model;
  view["translationModel"] = s.translation_model;
  view["translationPrompt"] = s.translation_prompt;
  view["translationRequest"] = s.translation_request;
  view["hasApiKey"] = !s.api_key.empty();
  view["translationProvider"] = s.translation_provider;
  view["translationPreset"] = s.translation_preset;
  view["strict"] = s.strict;
  view["answerLanguage"] = s.answer_language;
  view["temperature"] = float_json(s.temperature);
  if (!keyring_error.empty()) view["keyringError"] = std::string(keyring_error);
  return view;
}

LlmSettings load_llm_settings_file(const std::filesystem::path& data_dir) {
  LlmSettings settings = default_llm_settings();
  if (auto text = read_regular_file(data_dir / kLlmSettingsFile)) {
    auto parsed = parse_llm_settings(*text);
    if (parsed.ok()) {
      settings = std::move(parsed).value();
    } else {
      log::warn(kSettingsLogTarget, std::string("ignoring unreadable ") + kLlmSettingsFile + ": " + parsed.error().cause());
    }
  }
  return settings;
}

LoadedLlmSettings load_llm_settings_with_key_state(const std::filesystem::path& data_dir, CredentialStore& store) {
  LoadedLlmSettings loaded{load_llm_settings_file(data_dir), {}};
  LlmSettings& settings = loaded.settings;
  KeyReads keys(store);
  if (settings.api_key.empty()) settings.api_key = keys.key_of(settings.preset);
  // The page shows the active preset's key, so only its read is reported.
  loaded.keyring_error = keys.failure();
  for (auto& [preset, profile] : settings.profiles) {
    if (profile.api_key.empty()) profile.api_key = keys.key_of(preset);
  }
  return loaded;
}

LoadedLlmSettings load_llm_settings_with_key_state(const std::filesystem::path& data_dir) {
  return load_llm_settings_with_key_state(data_dir, process_credential_store());
}

LlmSettings load_llm_settings(const std::filesystem::path& data_dir, CredentialStore& store) {
  return load_llm_settings_with_key_state(data_dir, store).settings;
}

LlmSettings load_llm_settings(const std::filesystem::path& data_dir) {
  return load_llm_settings(data_dir, process_credential_store());
}

Status write_llm_settings(const std::filesystem::path& data_dir, const LlmSettings& settings, bool key_cleared,
                          CredentialStore& store) {
  // Encode first: a record that cannot be written changes nothing at all.
  SM_TRY_ASSIGN(std::string text, encode_llm_settings(settings));

  std::map<std::string, std::string> keys;
  for (const auto& [preset, profile] : settings.profiles) {
    if (!profile.api_key.empty()) keys[preset] = profile.api_key;
  }
  if (!settings.api_key.empty()) keys[settings.preset] = settings.api_key;

  KeyChanges changes(store);
  for (const auto& [preset, key] : keys) SM_TRY(changes.set(api_key_entry_name(preset), key));
  if (key_cleared) SM_TRY(changes.clear(api_key_entry_name(settings.preset)));

  // A file that does not read (one slip while editing it by hand) was
  // ignored by the load this save started from, so `settings` lacks every
  // profile it holds: it is kept under another name rather than lost.
  const std::filesystem::path path = data_dir / kLlmSettingsFile;
  if (auto earlier = read_regular_file(path); earlier && !parse_llm_settings(*earlier).ok()) {
    SM_TRY(write_file_atomically(data_dir / kUnreadableLlmSettingsFile, *earlier, 0600));
  }
  return write_file_atomically(path, text, 0666);
}

Status write_llm_settings(const std::filesystem::path& data_dir, const LlmSettings& settings, bool key_cleared) {
  return write_llm_settings(data_dir, settings, key_cleared, process_credential_store());
}

}  // namespace stackmere::llm
