// The settings file: its reading rules, its exact text, the keys kept in the
// credential store, and what a failed write leaves behind.
#include "llm/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/log.h"

namespace stackmere::llm {
namespace {

namespace fs = std::filesystem;

// Gives a test its own directory and its own in-memory credential store, so no test touches the
// user's settings or keyring. The path helpers and the store are passed to the load and write
// functions directly.
class LlmSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time in separate processes
    // out of each other's directory.
    dir_ = fs::temp_directory_path() / ("stackmere-settings-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed leaves its directory behind, and process ids are reused; old files
    // would upset the tests that list the directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps the bytes as given on every platform. The temporary stream is destroyed at
  // the end of the statement, so the text is on disk before the next call reads it.
  void put(const std::string& text) { std::ofstream(dir_ / "llm.json", std::ios::binary) << text; }
  // A missing file gives "", the same as an empty one.
  std::string file() const {
    std::ifstream in(dir_ / "llm.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Directory order is unspecified, so callers compare the number of names or a list of one.
  std::vector<std::string> names_in_dir() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  MemoryCredentialStore store_;
};

// The remaining fields stay at the profile's defaults, which are empty strings; the request style
// is "" here, not the "auto" of the top-level settings.
LlmProfile endpoint(std::string base_url, std::string key = "") {
  LlmProfile p;
  p.base_url = std::move(base_url);
  p.api_key = std::move(key);
  return p;
}

// Reading is all or nothing: a key that is absent keeps its default and an unknown one is skipped,
// but one value of the wrong type, a repeated key or bad syntax discards the whole file.
TEST_F(LlmSettingsFile, ReadingRules) {
  struct Case {
    const char* name;
    const char* text;     // nullptr: no file at all
    bool logged;          // a warning names the file as unreadable
    void (*check)(const LlmSettings&);
  };
  auto is_default = [](const LlmSettings& s) { EXPECT_EQ(s, default_llm_settings()); };
  // In the rejected cases even a valid `"enabled": true` next to the bad value is lost, as the
  // result must equal the defaults. 1e300 is valid JSON but lies beyond the largest float, about
  // 3.4e38, so it is rejected and not turned into infinity.
  const Case cases[] = {
      {"no file", nullptr, false, is_default},
      {"only enabled", R"({"enabled": true})", false,
       [](const LlmSettings& s) {
         // Built from the defaults with one change, so the comparison also proves that the absent
         // fields kept theirs.
         LlmSettings expected;
         expected.enabled = true;
         EXPECT_EQ(s, expected);
       }},
      {"unknown keys ignored", R"({"chatModel": "m", "future": [1, {"a": null}], "profiles": {"x": {"baseUrl": "u", "odd": 1}}})",
       false,
       [](const LlmSettings& s) {
         EXPECT_EQ(s.chat_model, "m");
         ASSERT_EQ(s.profiles.count("x"), 1u);
         EXPECT_EQ(s.profiles.at("x"), endpoint("u"));
       }},
      {"values as they stand", R"({"chatModel": "  spaced  ", "temperature": 1, "translationRequest": ""})", false,
       [](const LlmSettings& s) {
         // Loading neither trims nor normalises; that happens when a form is applied. The empty
         // request style therefore stays "", and the integer 1 is accepted as a temperature.
         EXPECT_EQ(s.chat_model, "  spaced  ");
         EXPECT_EQ(s.temperature, 1.0f);
         EXPECT_EQ(s.translation_request, "");
       }},
      {"temperature as a string", R"({"enabled": true, "temperature": "0.5"})", true, is_default},
      {"null for a string", R"({"chatModel": null})", true, is_default},
      {"key twice", R"({"chatModel": "a", "chatModel": "b"})", true, is_default},
      {"key twice inside a profile", R"({"profiles": {"x": {"baseUrl": "a", "baseUrl": "b"}}})", true, is_default},
      {"profile of the wrong type", R"({"profiles": {"x": "u"}})", true, is_default},
      {"profiles null", R"({"profiles": null})", true, is_default},
      {"top level an array", R"([1, 2])", true, is_default},
      {"not JSON", "{\"enabled\": tru", true, is_default},
      {"trailing text", R"({"enabled": true} x)", true, is_default},
      {"temperature beyond single precision", R"({"temperature": 1e300})", true, is_default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so the file of the previous one is removed first.
    fs::remove(dir_ / "llm.json");
    if (c.text != nullptr) put(c.text);
    // Created inside the loop and before the load, so it holds the messages of this case alone.
    log::Capture capture;
    c.check(load_llm_settings(dir_, store_));
    const auto texts = capture.texts("app_lib::llm::settings");
    if (c.logged) {
      // Has to stop the test on a mismatch, because the next line indexes the first message.
      ASSERT_EQ(texts.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the reason that follows is free to vary.
      EXPECT_EQ(texts[0].rfind("ignoring unreadable llm.json: ", 0), 0u) << texts[0];
    } else {
      EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(names_in_dir().size(), c.text != nullptr ? 1u : 0u) << "loading never writes";
  }
}

TEST_F(LlmSettingsFile, ADirectoryInPlaceOfTheFileGivesDefaultsSilently) {
  fs::create_directory(dir_ / "llm.json");
  log::Capture capture;
  EXPECT_EQ(load_llm_settings(dir_, store_), default_llm_settings());
  // Looks at the records of every source, so a warning under another name would fail it as well.
  EXPECT_TRUE(capture.records().empty());
}

// Parser errors often quote the input near the mistake, and this file may hold a key that would
// then end up in the log.
TEST_F(LlmSettingsFile, UnreadableFileReasonsNeverQuoteTheText) {
  // The first two break the syntax right after the key. The third parses but has text where a
  // boolean belongs, so the type error must not quote the value either.
  const char* texts[] = {
      R"({"apiKey": "sk-secret-123)",             // unterminated
      R"({"apiKey": "sk-secret-123", })",         // trailing comma
      R"({"apiKey": "sk-secret-123", "strict": "sk-secret-123"})",
  };
  for (const char* text : texts) {
    put(text);
    log::Capture capture;
    (void)load_llm_settings(dir_, store_);
    // Searches for the beginning of the key, so a message that cuts the quotation short is caught
    // too.
    for (const auto& record : capture.records()) EXPECT_EQ(record.text.find("sk-secret"), std::string::npos) << record.text;
  }
}

// Pins field order, two-space indentation, the missing final line break and the absence of keys:
// "top-secret" is set twice above the write, yet both `apiKey` fields are written empty because
// keys go to the store.
TEST_F(LlmSettingsFile, ExactFileText) {
  LlmSettings s;
  s.enabled = true;
  s.api_key = "top-secret";
  s.profiles["ollama"] = endpoint("http://127.0.0.1:11434/v1", "top-secret");
  ASSERT_TRUE(write_llm_settings(dir_, s, false, store_).ok());
  EXPECT_EQ(file(),
            "{\n"
            "  \"enabled\": true,\n"
            "  \"preset\": \"ollama\",\n"
            "  \"baseUrl\": \"http://127.0.0.1:11434/v1\",\n"
            "  \"chatModel\": \"\",\n"
            "  \"embeddingModel\": \"\",\n"
            "  \"translationModel\": \"\",\n"
            "  \"translationPrompt\": \"\",\n"
            "  \"translationRequest\": \"auto\",\n"
            "  \"apiKey\": \"\",\n"
            "  \"translationProvider\": \"google\",\n"
            "  \"translationPreset\": \"\",\n"
            "  \"strict\": true,\n"
            "  \"answerLanguage\": \"\",\n"
            "  \"temperature\": 0.2,\n"
            "  \"profiles\": {\n"
            "    \"ollama\": {\n"
            "      \"baseUrl\": \"http://127.0.0.1:11434/v1\",\n"
            "      \"chatModel\": \"\",\n"
            "      \"embeddingModel\": \"\",\n"
            "      \"translationModel\": \"\",\n"
            "      \"translationPrompt\": \"\",\n"
            "      \"translationRequest\": \"\",\n"
            "      \"apiKey\": \"\"\n"
            "    }\n"
            "  }\n"
            "}");
  EXPECT_EQ(names_in_dir(), std::vector<std::string>{"llm.json"}) << "no temporary file is left";
}

// Widened to double, 0.2f is about 0.200000003, and that is what a plain conversion would print.
// Whole numbers keep a fraction digit, so 2 is written as "2.0".
TEST_F(LlmSettingsFile, TemperatureIsWrittenInItsShortestSinglePrecisionForm) {
  const std::pair<float, const char*> cases[] = {{0.2f, "0.2"}, {0.7f, "0.7"}, {2.0f, "2.0"}, {0.0f, "0.0"}, {1.15f, "1.15"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(float_json(value).dump(), text) << value;
}

// Non-ASCII letters, a line break and quotation marks are in the values because they have to
// survive JSON escaping both ways.
TEST_F(LlmSettingsFile, WriteThenLoadGivesTheSameRecord) {
  LlmSettings s;
  s.preset = "openrouter";
  s.base_url = "https://router.example/api/v1";
  s.chat_model = "model/ä";
  s.translation_prompt = "Into {language}: {text}\n\"quoted\"";
  s.translation_provider = "model";
  s.strict = false;
  s.temperature = 1.3f;
  s.api_key = "k-router";
  // Taken after the key is set, so the profile and the top level hold the same one. Both are
  // refilled from one store entry on loading; different keys here could not come back equal.
  s.profiles["openrouter"] = active_endpoint(s);
  s.profiles["ollama"] = endpoint("http://127.0.0.1:11434/v1");
  ASSERT_TRUE(write_llm_settings(dir_, s, false, store_).ok());
  // The key must be absent from the file, so the equality below holds only if the load fetched it
  // from the store.
  EXPECT_EQ(file().find("k-router"), std::string::npos);
  EXPECT_EQ(load_llm_settings(dir_, store_), s);
}

TEST_F(LlmSettingsFile, KeysAreFilledInFromTheStore) {
  // Three ways a profile can stand: an empty key, no key field and a key in the file. The first
  // two count as missing and are looked up in the store.
  put(R"({"preset": "custom", "apiKey": "", "profiles": {
            "custom": {"apiKey": ""}, "lmstudio": {}, "old": {"apiKey": "from-file"}}})");
  ASSERT_TRUE(store_.write(api_key_entry_name("custom"), "k-custom").ok());
  // This entry competes with the key in the file and must lose, which shows that the store only
  // fills gaps.
  ASSERT_TRUE(store_.write(api_key_entry_name("old"), "k-old").ok());

  LlmSettings s = load_llm_settings(dir_, store_);
  EXPECT_EQ(s.api_key, "k-custom");
  EXPECT_EQ(s.profiles.at("custom").api_key, "k-custom");
  // Having no entry in the store is not an error; the key simply stays empty.
  EXPECT_EQ(s.profiles.at("lmstudio").api_key, "");
  EXPECT_EQ(s.profiles.at("old").api_key, "from-file") << "a key in the file is used unchanged";
  ASSERT_NE(saved_endpoint(s, "old"), nullptr);
  EXPECT_EQ(saved_endpoint(s, "missing"), nullptr);

  // An unreadable store still gives usable settings, only without the keys that had to come from
  // it.
  store_.set_unreadable(true);
  s = load_llm_settings(dir_, store_);
  EXPECT_EQ(s.api_key, "");
  EXPECT_EQ(store_.entries().size(), 2u) << "nothing is deleted because the store could not be read";
}

// A locked keyring makes each call wait its whole bound for an unlock nobody
// gives, on the command thread: one failed call per load or save is all it
// may cost, and an entry is never read twice in one load.
TEST_F(LlmSettingsFile, TheStoreIsAskedForEachEntryOnceAndNotAgainOnceLocked) {
  const std::string text = R"({"preset": "custom", "profiles": {"custom": {}, "lmstudio": {}, "openrouter": {}}})";
  put(text);
  ASSERT_TRUE(store_.write(api_key_entry_name("custom"), "k-custom").ok());
  ASSERT_TRUE(store_.write(api_key_entry_name("openrouter"), "k-router").ok());

  // The set-up writes count as calls too, so the tests below compare differences and not totals.
  size_t before = store_.calls();
  LlmSettings s = load_llm_settings(dir_, store_);
  EXPECT_EQ(s.api_key, "k-custom");
  EXPECT_EQ(s.profiles.at("custom").api_key, "k-custom");
  EXPECT_EQ(s.profiles.at("openrouter").api_key, "k-router");
  // The custom key is needed twice, for the top level and for its profile, but one read serves
  // both: 3 calls for 4 places.
  EXPECT_EQ(store_.calls() - before, 3u) << "one read for each of custom, lmstudio and openrouter";

  store_.set_unreadable(true);
  before = store_.calls();
  s = load_llm_settings(dir_, store_);
  EXPECT_EQ(s.api_key, "");
  EXPECT_EQ(s.profiles.at("openrouter").api_key, "");
  // Of the three entries, the first one asked for fails and the other two are left empty unasked.
  EXPECT_EQ(store_.calls() - before, 1u) << "no entry is asked for after the first failed read";

  // A new key while the store cannot be read: the save fails at its first
  // call and changes nothing.
  before = store_.calls();
  // Set in both places, the way applying a form leaves a record, where the active endpoint and its
  // profile agree.
  s.api_key = "k-new";
  s.profiles["custom"].api_key = "k-new";
  Status saved = write_llm_settings(dir_, s, false, store_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message(), "io error: the keyring is locked");
  EXPECT_EQ(store_.calls() - before, 1u);
  // Keys are stored before the file is written, so a refusal by the store leaves the old file text
  // in place.
  EXPECT_EQ(file(), text);
  EXPECT_EQ(store_.entries().at(api_key_entry_name("custom")), "k-custom");

  // The file alone, for work that needs no key: the store is not asked.
  before = store_.calls();
  // This loader takes no store at all; the keys it returns are just those the file holds.
  EXPECT_EQ(load_llm_settings_file(dir_).profiles.size(), 3u);
  EXPECT_EQ(store_.calls(), before);
}

// The page is told when the active preset's key could not be read; a key
// the file holds, or no store failure, reports nothing.
TEST_F(LlmSettingsFile, AKeyringThatCannotBeReadIsReportedForTheActiveKey) {
  struct Case {
    const char* file;
    bool unreadable;
    const char* keyring_error;
    const char* api_key;
  };
  // In the second case the store is unreadable but the active key comes from the file, so no read
  // is needed and no error is reported. An empty `keyring_error` means there is nothing to tell.
  const Case cases[] = {
      {R"({"preset": "custom"})", true, "io error: the keyring is locked", ""},
      {R"({"preset": "custom", "apiKey": "from-file", "profiles": {"custom": {"apiKey": "from-file"}}})", true, "",
       "from-file"},
      {R"({"preset": "custom"})", false, "", "k-custom"},
  };
  // Written once, while the store is still readable, and used by the last case.
  ASSERT_TRUE(store_.write(api_key_entry_name("custom"), "k-custom").ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file);
    // Set in each round, in both directions, because the store outlives the case.
    store_.set_unreadable(c.unreadable);
    LoadedLlmSettings loaded = load_llm_settings_with_key_state(dir_, store_);
    EXPECT_EQ(loaded.keyring_error, c.keyring_error);
    EXPECT_EQ(loaded.settings.api_key, c.api_key);
    EXPECT_EQ(loaded.settings, load_llm_settings(dir_, store_)) << "the same settings as a plain load";
  }
}

// The default preset, ollama, is active and has an empty key, so `key_cleared` removes its entry
// "k-old". The inactive openrouter profile has a key, which is stored.
TEST_F(LlmSettingsFile, WritingStoresEachPresetsKeyAndClearsOnlyTheActiveOne) {
  ASSERT_TRUE(store_.write(api_key_entry_name("ollama"), "k-old").ok());
  ASSERT_TRUE(store_.write(api_key_entry_name("unrelated"), "k-keep").ok());
  LlmSettings s;
  s.profiles["ollama"] = active_endpoint(s);
  s.profiles["openrouter"] = endpoint("https://r", "k-router");
  ASSERT_TRUE(write_llm_settings(dir_, s, /*key_cleared=*/true, store_).ok());
  // Comparing the whole map also shows that an entry no profile refers to, "unrelated", is left
  // alone.
  EXPECT_EQ(store_.entries(), (std::map<std::string, std::string>{
                                  {api_key_entry_name("openrouter"), "k-router"},
                                  {api_key_entry_name("unrelated"), "k-keep"},
                              }));
  // Without key_cleared an empty key deletes nothing.
  ASSERT_TRUE(store_.write(api_key_entry_name("ollama"), "k-back").ok());
  ASSERT_TRUE(write_llm_settings(dir_, s, false, store_).ok());
  // An empty key can also mean that the store could not be read at load time, so on its own it
  // must not delete the entry.
  EXPECT_EQ(store_.entries().at(api_key_entry_name("ollama")), "k-back");
}

// A save is all or nothing across the entries and the file: "a" is changed to "k-a-new", "b" is
// refused, "a" goes back to "k-a-old" and the file stays "{}".
TEST_F(LlmSettingsFile, ARefusedKeyChangesNothing) {
  put("{}");
  ASSERT_TRUE(store_.write(api_key_entry_name("a"), "k-a-old").ok());
  ASSERT_TRUE(store_.write(api_key_entry_name("b"), "k-b-old").ok());
  // Comes after the set-up writes, which would otherwise be refused as well.
  store_.refuse_changes_to(api_key_entry_name("b"));
  LlmSettings s;
  s.profiles["a"] = endpoint("u", "k-a-new");  // written first (map order), then put back
  s.profiles["b"] = endpoint("u", "k-b-new");
  Status done = write_llm_settings(dir_, s, false, store_);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().message(), "io error: the keyring refused the change");
  EXPECT_EQ(file(), "{}");
  const std::map<std::string, std::string> before{{api_key_entry_name("a"), "k-a-old"},
                                                  {api_key_entry_name("b"), "k-b-old"}};
  EXPECT_EQ(store_.entries(), before);

  // A refused delete is a failure too.
  LlmSettings cleared;
  // The active key is empty and the write below passes `key_cleared`, so the entry of "b" has to
  // be deleted, which the store refuses.
  cleared.preset = "b";
  done = write_llm_settings(dir_, cleared, true, store_);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(file(), "{}");
  EXPECT_EQ(store_.entries(), before);
}

// A hand-edited file with one slip loads as the defaults; the save that
// follows must not take the profiles it holds with it.
TEST_F(LlmSettingsFile, ASaveOverAnUnreadableFileKeepsItUnderAnotherName) {
  // The one mistake is the comma after the last profile; both profiles are otherwise intact, so a
  // user could still rescue them by hand.
  const std::string broken = R"({"preset": "custom", "profiles": {"custom": {"baseUrl": "http://gpu-box:8080/v1",)"
                             R"( "chatModel": "qwen3"}, "lmstudio": {"chatModel": "gemma"},}})";
  put(broken);
  LlmSettings s = load_llm_settings(dir_, store_);
  // The load gave up the whole file, so `s` knows nothing of the two profiles, and saving it would
  // be their end without the copy.
  EXPECT_TRUE(s.profiles.empty());
  s.temperature = 0.5f;
  ASSERT_TRUE(write_llm_settings(dir_, s, false, store_).ok());
  EXPECT_EQ(load_llm_settings(dir_, store_), s);
  std::ifstream kept(dir_ / "llm.json.unreadable", std::ios::binary);
  std::stringstream text;
  text << kept.rdbuf();
  // The copy is compared byte for byte: it must be the original text, not a repaired or
  // reformatted one.
  EXPECT_EQ(text.str(), broken);

  // A readable file is simply replaced: nothing more is kept.
  fs::remove(dir_ / "llm.json.unreadable");
  // The file now on disk was written by the save above and can be read, so this time no copy is
  // due.
  ASSERT_TRUE(write_llm_settings(dir_, s, false, store_).ok());
  EXPECT_EQ(names_in_dir(), std::vector<std::string>{"llm.json"});
}

// A directory under the file's name makes the write fail, since a file cannot take its place.
TEST_F(LlmSettingsFile, AFileThatCannotBeWrittenIsAnIoErrorAndLeavesNoTemporaryFile) {
  fs::create_directory(dir_ / "llm.json");
  LlmSettings s;
  Status done = write_llm_settings(dir_, s, false, store_);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), ErrorKind::Io);
  // The one name left is the directory itself, so whatever the write had created on the way is
  // gone again.
  EXPECT_EQ(names_in_dir(), std::vector<std::string>{"llm.json"});
  EXPECT_TRUE(fs::is_directory(dir_ / "llm.json"));
}

// The view is what may leave the back end: the key is reduced to `hasApiKey`, and the profiles,
// which hold keys of their own, are left out entirely.
TEST_F(LlmSettingsFile, ViewHidesTheKeyAndTheProfiles) {
  LlmSettings s;
  s.api_key = "k";
  s.profiles["ollama"] = active_endpoint(s);
  EXPECT_EQ(llm_settings_view(s).dump(),
            R"({"enabled":false,"preset":"ollama","baseUrl":"http://127.0.0.1:11434/v1","chatModel":"",)"
            R"("embeddingModel":"","translationModel":"","translationPrompt":"","translationRequest":"auto",)"
            R"("hasApiKey":true,"translationProvider":"google","translationPreset":"","strict":true,)"
            R"("answerLanguage":"","temperature":0.2})");
}

}  // namespace
}  // namespace stackmere::llm
