// The settings commands through the dispatcher: the view the page reads, a
// save's file and keys, and that a refused save writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "llm/credential_store.h"
#include "llm/settings.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::TestApp;

class LlmSettingsCommands : public ::testing::Test {
 protected:
  std::string file() {
    std::ifstream in(app_.data_dir() / "llm.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Json form(Json changes = Json::object()) {
    Json patch = {{"enabled", false}, {"preset", "ollama"}, {"baseUrl", "http://127.0.0.1:11434/v1"},
                  {"chatModel", ""},  {"embeddingModel", ""}, {"strict", true}, {"temperature", 0.2}};
    patch.update(changes);
    return {{"patch", patch}};
  }

  llm::MemoryCredentialStore store_;
  llm::ScopedCredentialStore installed_{store_};
  TestApp app_;
};

TEST_F(LlmSettingsCommands, WithoutAFileThePageSeesTheDefaults) {
  EXPECT_EQ(app_.ok("llm_settings").dump(),
            R"({"enabled":false,"preset":"ollama","baseUrl":"http://127.0.0.1:11434/v1","chatModel":"",)"
            R"("embeddingModel":"","translationModel":"","translationPrompt":"","translationRequest":"auto",)"
            R"("hasApiKey":false,"translationProvider":"google","translationPreset":"","strict":true,)"
            R"("answerLanguage":"","temperature":0.2})");
  EXPECT_FALSE(std::filesystem::exists(app_.data_dir() / "llm.json"));
}

TEST_F(LlmSettingsCommands, ASaveKeepsTheKeyInTheStoreAndAnswersTheNewView) {
  Json view = app_.ok("save_llm_settings",
                      form({{"enabled", true}, {"chatModel", " qwen3:8b "}, {"apiKey", " sk-1 "}, {"hasApiKey", false},
                            {"profiles", "ignored"}}));
  EXPECT_EQ(view["chatModel"], "qwen3:8b");
  EXPECT_EQ(view["hasApiKey"], true);
  EXPECT_EQ(view.find("apiKey"), view.end());
  EXPECT_EQ(store_.entries().at("com.stackmere.app/llm-api-key/ollama"), "sk-1");
  EXPECT_EQ(file().find("sk-1"), std::string::npos);
  EXPECT_EQ(app_.ok("llm_settings"), view);
  EXPECT_EQ(llm::load_llm_settings(app_.data_dir()).api_key, "sk-1") << "the request code sees the key";

  // Cleared with spaces: the entry goes, the view says so.
  view = app_.ok("save_llm_settings", form({{"apiKey", "  "}}));
  EXPECT_EQ(view["hasApiKey"], false);
  EXPECT_TRUE(store_.entries().empty());
}

TEST_F(LlmSettingsCommands, AKeyLeftInTheFileByAnEarlierVersionMovesToTheStore) {
  std::ofstream(app_.data_dir() / "llm.json", std::ios::binary)
      << R"({"preset": "custom", "baseUrl": "http://h/v1", "apiKey": "legacy"})";
  EXPECT_EQ(app_.ok("llm_settings")["hasApiKey"], true);
  Json view = app_.ok("save_llm_settings", form({{"preset", "custom"}, {"baseUrl", "http://h/v1"}}));
  EXPECT_EQ(view["hasApiKey"], true);
  EXPECT_EQ(store_.entries().at("com.stackmere.app/llm-api-key/custom"), "legacy");
  EXPECT_EQ(file().find("legacy"), std::string::npos);
  EXPECT_EQ(app_.ok("llm_settings")["hasApiKey"], true);
}

// A keyring that cannot be read says so where the key's state is shown,
// instead of claiming no key is stored (which would have the user type it
// again), and a save made meanwhile touches no entry.
TEST_F(LlmSettingsCommands, AnUnreadableKeyringIsReportedNotTakenForNoKey) {
  app_.ok("save_llm_settings", form({{"preset", "custom"}, {"baseUrl", "http://h/v1"}, {"apiKey", "sk-1"}}));
  store_.set_unreadable(true);

  Json view = app_.ok("llm_settings");
  EXPECT_EQ(view["hasApiKey"], false);
  EXPECT_EQ(view.value("keyringError", ""), "io error: the keyring is locked");
  Json saved = app_.ok("save_llm_settings", form({{"preset", "custom"}, {"baseUrl", "http://h/v1"}, {"chatModel", "m"}}));
  EXPECT_EQ(saved["chatModel"], "m");
  EXPECT_EQ(saved.value("keyringError", ""), "io error: the keyring is locked") << "the save did not learn the key either";
  EXPECT_EQ(store_.entries().at("com.stackmere.app/llm-api-key/custom"), "sk-1");

  store_.set_unreadable(false);
  view = app_.ok("llm_settings");
  EXPECT_EQ(view["hasApiKey"], true);
  EXPECT_EQ(view.find("keyringError"), view.end());
  // Clearing the key while the keyring is locked is refused and leaves it.
  store_.set_unreadable(true);
  EXPECT_EQ(app_.rejected("save_llm_settings", form({{"preset", "custom"}, {"baseUrl", "http://h/v1"}, {"apiKey", "  "}})),
            "io error: the keyring is locked");
  EXPECT_EQ(store_.entries().at("com.stackmere.app/llm-api-key/custom"), "sk-1");
  // A new key sent once it answers again is stored, and the report goes.
  store_.set_unreadable(false);
  saved = app_.ok("save_llm_settings", form({{"preset", "custom"}, {"baseUrl", "http://h/v1"}, {"apiKey", "sk-2"}}));
  EXPECT_EQ(saved["hasApiKey"], true);
  EXPECT_EQ(saved.find("keyringError"), saved.end());
}

TEST_F(LlmSettingsCommands, ATemperatureBeyondSinglePrecisionIsSavedWithinRangeAndLoadsBack) {
  // The patch narrows to single precision, where 1e39 is infinite; stored as
  // such it would be written as null and the next load would drop the file.
  const std::pair<double, float> cases[] = {{1e39, 2.0f}, {-1e39, 0.0f}, {3.5, 2.0f}, {1.5, 1.5f}};
  for (const auto& [given, saved] : cases) {
    EXPECT_EQ(app_.ok("save_llm_settings", form({{"temperature", given}, {"chatModel", "m"}}))["temperature"], saved)
        << given;
    EXPECT_EQ(llm::load_llm_settings(app_.data_dir()).temperature, saved) << given;
    EXPECT_EQ(app_.ok("llm_settings")["chatModel"], "m") << "the file still loads after " << given;
  }
}

TEST_F(LlmSettingsCommands, RefusedSavesWriteNothing) {
  struct Case {
    Json args;
    const char* text;
  };
  Json no_temperature = form();
  no_temperature["patch"].erase("temperature");
  const Case cases[] = {
      {no_temperature, "invalid args `patch` for command `save_llm_settings`: missing field `temperature`"},
      {form({{"enabled", true}, {"baseUrl", " "}, {"apiKey", "k"}}), "invalid input: a base URL is required"},
      {form({{"translationPrompt", "{language}"}, {"apiKey", "k"}}),
       "invalid input: the translation prompt must contain {text}, which is where the selected text goes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app_.rejected("save_llm_settings", c.args), c.text);
    EXPECT_FALSE(std::filesystem::exists(app_.data_dir() / "llm.json"));
    EXPECT_TRUE(store_.entries().empty());
  }
  Reply twice = app_.call_text("save_llm_settings",
                               R"({"patch":{"enabled":false,"enabled":true,"preset":"ollama","baseUrl":"u",)"
                               R"("chatModel":"","embeddingModel":"","strict":true,"temperature":0.2}})");
  ASSERT_EQ(twice.kind, Reply::Kind::Rejection);
  EXPECT_EQ(twice.rejection, "invalid args `patch` for command `save_llm_settings`: duplicate field `enabled`");
  EXPECT_FALSE(std::filesystem::exists(app_.data_dir() / "llm.json"));
}

}  // namespace
}  // namespace stackmere
