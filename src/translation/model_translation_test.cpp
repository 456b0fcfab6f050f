// Translation through the model: which endpoint the settings give, the
// output limit, the chat and raw-prompt requests against a fake model
// endpoint, and the answers that fail.
#include "translation/model_translation.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/fake_model_server.h"
#include "translation/translation_prompt.h"

namespace stackmere::translation {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;

// Fields not named here keep their defaults, so a test that needs a key, a profile or a request
// form sets it afterwards. The strings go in unchanged, which lets a test pass padded values and
// see the resolver trim them.
llm::LlmSettings enabled_settings(const std::string& base_url, const std::string& chat_model) {
  llm::LlmSettings settings;
  settings.enabled = true;
  settings.base_url = base_url;
  settings.chat_model = chat_model;
  return settings;
}

// Streams the answer as server-sent events: the content with a null finish_reason, then an empty
// delta with the real reason, then the [DONE] marker. The blank line after each event is what ends
// it, so dropping one "\n" would merge two events.
std::string sse_answer(const std::string& content, const std::string& finish_reason) {
  Json piece = {{"choices", Json::array({{{"delta", {{"content", content}}}, {"finish_reason", nullptr}}})}};
  Json end = {{"choices", Json::array({{{"delta", Json::object()}, {"finish_reason", finish_reason}}})}};
  return "data: " + piece.dump() + "\n\ndata: " + end.dump() + "\n\ndata: [DONE]\n\n";
}

// Answers in one JSON body, since raw_completion_body asks for "stream" false. The text sits
// directly under "text" in the choice, not inside a "delta" as in the chat stream.
CannedReply raw_answer(const std::string& text, const std::string& finish_reason) {
  Json body = {{"choices", Json::array({{{"text", text}, {"finish_reason", finish_reason}}})}};
  return CannedReply::json(200, body.dump());
}

// Each case changes one setting on the same starting point, so a failure points at the rule its
// name gives.
TEST(ModelTranslation, ResolvesTheEndpointFromTopLevelOrProfile) {
  llm::LlmProfile other;
  other.base_url = " http://other/v1 ";
  other.chat_model = "other-chat";
  other.translation_request = " prompt ";
  llm::LlmProfile shadow;  // a stale profile of the active preset
  shadow.base_url = "http://stale/v1";
  shadow.chat_model = "stale";

  struct Case {
    const char* name;
    std::function<void(llm::LlmSettings&)> change;
    std::optional<std::string> base_url;  // none: no endpoint
    std::string model;
    std::string request;
  };
  const Case cases[] = {
      {"top level", [](llm::LlmSettings&) {}, "http://top/v1", "chat", "auto"},
      {"assistant off", [](llm::LlmSettings& s) { s.enabled = false; }, std::nullopt, "", ""},
      {"blank base", [](llm::LlmSettings& s) { s.base_url = "  "; }, std::nullopt, "", ""},
      {"no model", [](llm::LlmSettings& s) { s.chat_model = " "; }, std::nullopt, "", ""},
      {"translation model wins",
       [](llm::LlmSettings& s) {
         // The chat model is still set here, so "tg" shows that the translation model takes
         // precedence.
         s.translation_model = " tg ";
         s.translation_request = "";
       },
       "http://top/v1", "tg", "auto"},
      {"own preset named", [](llm::LlmSettings& s) { s.translation_preset = "ollama"; }, "http://top/v1", "chat",
       "auto"},
      {"other preset", [](llm::LlmSettings& s) { s.translation_preset = " lmstudio "; }, "http://other/v1",
       "other-chat", "prompt"},
      {"missing preset", [](llm::LlmSettings& s) { s.translation_preset = "openai"; }, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    llm::LlmSettings settings = enabled_settings(" http://top/v1 ", " chat ");
    settings.profiles["lmstudio"] = other;
    settings.profiles["ollama"] = shadow;
    // Runs after the profiles are filed, so a case can override anything set up before it.
    c.change(settings);
    auto endpoint = resolve_translation_endpoint(settings);
    // Past this line both sides are present or both are absent, so the early continue also guards
    // the dereference of c.base_url.
    ASSERT_EQ(endpoint.has_value(), c.base_url.has_value()) << c.name;
    if (!endpoint) continue;
    EXPECT_EQ(endpoint->base_url, *c.base_url) << c.name;
    EXPECT_EQ(endpoint->model, c.model) << c.name;
    EXPECT_EQ(endpoint->request, c.request) << c.name;
  }
}

// The division drops the remainder: 1 / 2 = 0 gives 512, and 1001 / 2 = 500 gives 1012. 5000 gives
// 2500 + 512 = 3012, while 100000 / 2 = 50000 is capped at 3584 and gives 4096.
TEST(ModelTranslation, OutputLimitGrowsWithTheText) {
  EXPECT_EQ(translation_token_limit(1), 512u);
  EXPECT_EQ(translation_token_limit(1001), 1012u);
  EXPECT_EQ(translation_token_limit(5000), 3012u);
  EXPECT_EQ(translation_token_limit(100000), 4096u);
}

// Compares the text rather than parsed JSON, so a changed member order, added white space or a
// temperature written as 0 fails here.
TEST(ModelTranslation, RawBodyIsCompactAndSorted) {
  EXPECT_EQ(raw_completion_body("tg", "P", 512),
            R"({"max_tokens":512,"model":"tg","prompt":"P","stop":["<end_of_turn>"],"stream":false,"temperature":0.0})");
}

TEST(ModelTranslation, ChatRequestAnswersAndIsCached) {
  FakeModelServer server;
  // The answer comes wrapped in quotes, so the plain Hallo expected below also proves that the
  // collected stream went through clean-up. The chat path is chosen because the request is "auto"
  // and "llama3" does not contain "translategemma".
  server.on("/v1/chat/completions", CannedReply::chunked({sse_answer("\"Hallo\"", "stop")}));
  llm::LlmSettings settings = enabled_settings(server.url("/v1"), "llama3");
  settings.api_key = "sk-translate";
  TranslationCache cache;
  auto endpoint = resolve_translation_endpoint(settings);
  ASSERT_TRUE(endpoint.has_value());

  auto result = translate_with_model(*endpoint, settings, "Hello", "de", cache);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(*result, (TranslationResult{"Hallo", std::nullopt, "llama3"}));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  Json body = Json::parse(requests[0].body);
  // "Hello" has 5 characters: 5 / 2 = 2, plus 512.
  EXPECT_EQ(body["max_tokens"], 514);
  EXPECT_EQ(body["model"], "llama3");
  EXPECT_EQ(body["temperature"], 0.0);
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  // The empty template selects the built-in prompt, and false leaves out the turn markers.
  EXPECT_EQ(body["messages"][0]["content"], build_translation_prompt("", "Hello", "de", false));
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-translate");

  // Repeats the call with the same model, target and text. The request count staying at 1 is the
  // proof that the cache answered.
  ASSERT_TRUE(translate_with_model(*endpoint, settings, "Hello", "de", cache).ok());
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(cache.find(translation_cache_key("llama3", "de", "Hello")).has_value());
}

TEST(ModelTranslation, RawPromptGoesToCompletions) {
  FakeModelServer server;
  // The request setting is left at its default, so the model's name alone sends this to
  // "/v1/completions". The fence around the answer must be gone from the result.
  server.on("/v1/completions", raw_answer("```\nHallo\n```", "stop"));
  llm::LlmSettings settings = enabled_settings(server.url("/v1"), "translategemma-4b-it");
  TranslationCache cache;
  auto endpoint = resolve_translation_endpoint(settings);
  ASSERT_TRUE(endpoint.has_value());

  auto result = translate_with_model(*endpoint, settings, "Hello", "zh-CN", cache);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result->translated_text, "Hallo");
  EXPECT_EQ(result->engine, "translategemma-4b-it");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/v1/completions");
  // Passing true adds the turn markers to the expected prompt. The limit is 514 again because it
  // is taken from the 5 characters of the text, not from the longer prompt.
  EXPECT_EQ(requests[0].body,
            raw_completion_body("translategemma-4b-it", build_translation_prompt("", "Hello", "zh-CN", true), 514));
  // Without a stored key the header must be absent, not sent with an empty value.
  EXPECT_FALSE(requests[0].header("Authorization").has_value());
}

TEST(ModelTranslation, FailingAnswersAreErrorsAndNotCached) {
  // The message carries the model's name, so it has to match the name given to enabled_settings in
  // the loop.
  const std::string length_text =
      "translation service error: translategemma hit its response length limit part-way through the translation "
      "\u2014 translate a shorter selection, or raise the model's output limit";
  struct Case {
    const char* name;
    CannedReply reply;
    std::string error;
  };
  // The first two replies are not empty as sent; they become empty only in clean-up, so the check
  // has to come after it. "Hal" is usable text but still fails, because its finish_reason is
  // "length".
  const Case cases[] = {
      {"fence only", raw_answer("```", "stop"), "translation service error: the model returned an empty answer"},
      {"quotes only", raw_answer("\"\"", "stop"), "translation service error: the model returned an empty answer"},
      {"cut off", raw_answer("Hal", "length"), length_text},
      {"no choices", CannedReply::json(200, R"({"choices":[]})"), "model error: the endpoint returned no completion"},
      {"no object", CannedReply::json(200, R"([1])"), "model error: the endpoint returned no completion"},
      {"refused", CannedReply::json(500, R"({"error":{"message":"boom"}})"),
       "model error: provider refused the request: boom"},
  };
  // A new server and cache for each case keep one case's reply or stored result from deciding the
  // next.
  for (const Case& c : cases) {
    FakeModelServer server;
    server.on("/v1/completions", c.reply);
    llm::LlmSettings settings = enabled_settings(server.url("/v1"), "translategemma");
    TranslationCache cache;
    // The dereference relies on enabled settings with a non-blank URL and model. The temporary
    // endpoint lives until the full expression ends, which covers the whole call.
    auto result = translate_with_model(*resolve_translation_endpoint(settings), settings, "Hello", "de", cache);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message(), c.error) << c.name;
    EXPECT_EQ(cache.size(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace stackmere::translation
