// The model list: strict reading of the provider's answer, the ModelInfo
// mapping, merging and sorting, and the `llm_models` command against the
// fake endpoint.
#include "llm/model_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.h"
#include "llm/credential_store.h"
#include "llm/settings.h"
#include "testing/fake_model_server.h"
#include "testing/test_app.h"

namespace stackmere::llm {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;

TEST(ModelListReading, StrictPayloads) {
  // The flag is whether the reader must return a value. Repeated keys are tolerated only where the
  // reader has no use for them (owned_by, the inside of meta), while a repeated id, data, prompt
  // or mandatory fails the whole payload. Null stands for absence on architecture, pricing,
  // reasoning, context_length and prompt, but is refused for data, id, output_modalities and
  // mandatory. context_length must be an integer that fits 32 unsigned bits: 4294967295 passes,
  // 4294967296 fails, and so does 4096.0 although its value is whole.
  const std::pair<const char*, bool> cases[] = {
      {R"({"data":[]})", true},
      {R"({"object":"list","data":[{"id":"a","owned_by":"x","owned_by":"y"}]})", true},
      {R"({"data":[{"id":"a","architecture":null,"pricing":null,"reasoning":null,"context_length":null}]})", true},
      {R"({"data":[{"id":"a","architecture":{},"pricing":{"prompt":null},"reasoning":{}}]})", true},
      {R"({"data":[{"id":"a","context_length":4294967295}]})", true},
      {" {\"data\":[]} \n\t", true},
      {R"({"data":[{"id":"a","meta":{"k":1,"k":2}}]})", true},
      {R"({"data":[{"id":"a","id":"b"}]})", false},
      {R"({"data":[],"data":[]})", false},
      {R"({"data":[{"id":"a","pricing":{"prompt":"1","prompt":"2"}}]})", false},
      {R"({"data":[{"id":"a","reasoning":{"mandatory":true,"mandatory":false}}]})", false},
      {R"({"data":[{"owned_by":"x"}]})", false},
      {R"({"data":[{"id":7}]})", false},
      {R"({"data":[{"id":null}]})", false},
      {R"({"data":[null]})", false},
      {R"({"models":[]})", false},
      {R"({"data":null})", false},
      {R"([{"id":"a"}])", false},
      {R"({"data":[{"id":"a","pricing":{"prompt":0.000001}}]})", false},
      {R"({"data":[{"id":"a","context_length":-1}]})", false},
      {R"({"data":[{"id":"a","context_length":1.5}]})", false},
      {R"({"data":[{"id":"a","context_length":4096.0}]})", false},
      {R"({"data":[{"id":"a","context_length":4294967296}]})", false},
      {R"({"data":[{"id":"a","architecture":{"output_modalities":null}}]})", false},
      {R"({"data":[{"id":"a","architecture":{"output_modalities":["text",1]}}]})", false},
      {R"({"data":[{"id":"a","reasoning":{"mandatory":null}}]})", false},
      {R"({"data":[]} x)", false},
      {R"({"data":[]}{})", false},
      {"", false},
      {"<html>", false},
  };
  for (const auto& [body, readable] : cases) {
    EXPECT_EQ(parse_models_payload(body).has_value(), readable) << body;
  }
}

TEST(ModelListReading, PricesPerMillion) {
  // The input is a price per token as text and the result is that price times one million, so
  // "0.000001" gives 1.0 and "-1" gives -1000000.0. The whole text has to be a decimal number: a
  // blank on either side, a lone point, an exponent without digits or a hex prefix gives nullopt
  // instead of a partly read value.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0.000001", 1.0}, {"0.000002", 2.0}, {"-1", -1000000.0}, {"+2", 2000000.0}, {"1.", 1000000.0},
      {".5", 500000.0},  {"1e-6", 1.0},     {"2E-6", 2.0},      {"abc", std::nullopt}, {"", std::nullopt},
      {".", std::nullopt}, {"1e", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"0x10", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    std::optional<double> got = price_per_million(text);
    // An ASSERT, because it leaves the test on a mismatch; past it, a value in got means that
    // expected can be dereferenced too.
    ASSERT_EQ(got.has_value(), expected.has_value()) << text;
    if (got) {
      // The product may be off in its last bits, so the comparison allows the few units of
      // rounding that EXPECT_DOUBLE_EQ accepts.
      EXPECT_DOUBLE_EQ(*got, *expected) << text;
    }
  }
  // Infinity and NaN spellings are read in any of these letter cases and come back as non-finite
  // values, not as nullopt. They are dropped later, in the ModelInfo mapping: the next test
  // expects a null outputPrice for "inf".
  for (const char* special : {"inf", "-Infinity", "NaN", "INF"}) {
    ASSERT_TRUE(price_per_million(special).has_value()) << special;
    EXPECT_FALSE(std::isfinite(*price_per_million(special))) << special;
  }
}

TEST(ModelListReading, EntriesBecomeModelInfo) {
  // The kind follows from output_modalities: no architecture or an empty array gives unknown, an
  // exact "embedding" or "embeddings" gives embedding even beside "text", and other non-empty
  // arrays give chat. The match is case-sensitive, so "Embedding" ends up as chat.
  // reasonsByDefault turns true through default_enabled or through mandatory alone. The results
  // are compared as dumped text, so key order and the form 1.0 count as well.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":"llama3"})",
       R"({"id":"llama3","kind":"unknown","context":null,"inputPrice":null,"outputPrice":null,"reasonsByDefault":false})"},
      {R"({"id":"e","architecture":{"output_modalities":["text","embeddings"]}})",
       R"({"id":"e","kind":"embedding","context":null,"inputPrice":null,"outputPrice":null,"reasonsByDefault":false})"},
      {R"({"id":"e","architecture":{"output_modalities":["embedding"]}})",
       R"({"id":"e","kind":"embedding","context":null,"inputPrice":null,"outputPrice":null,"reasonsByDefault":false})"},
      {R"({"id":"c","architecture":{"output_modalities":["Embedding"]}})",
       R"({"id":"c","kind":"chat","context":null,"inputPrice":null,"outputPrice":null,"reasonsByDefault":false})"},
      {R"({"id":"c","architecture":{"output_modalities":["text"]},"context_length":8192,)"
       R"("pricing":{"prompt":"0.000001","completion":"0.000002"},"reasoning":{"default_enabled":true}})",
       R"({"id":"c","kind":"chat","context":8192,"inputPrice":1.0,"outputPrice":2.0,"reasonsByDefault":true})"},
      {R"({"id":"u","architecture":{"output_modalities":[]},"pricing":{"prompt":"abc","completion":"inf"},)"
       R"("reasoning":{"mandatory":true}})",
       R"({"id":"u","kind":"unknown","context":null,"inputPrice":null,"outputPrice":null,"reasonsByDefault":true})"},
  };
  for (const auto& [entry, expected] : cases) {
    // Each entry is wrapped into a full payload so that it passes through the real reader before
    // it is mapped.
    auto entries = parse_models_payload(std::string(R"({"data":[)") + entry + "]}");
    // The size check also guards front() below, which is undefined on an empty list.
    ASSERT_TRUE(entries && entries->size() == 1) << entry;
    EXPECT_EQ(model_info_json(model_info_from_entry(entries->front())).dump(), expected);
  }
}

// Keeps order and duplicates, since the merge and sort tests check both.
std::vector<std::string> ids_of(const std::vector<ModelInfo>& models) {
  std::vector<std::string> ids;
  for (const ModelInfo& m : models) ids.push_back(m.id);
  return ids;
}

TEST(ModelListMerging, FirstListWinsAndIdsSortAsBytes) {
  std::vector<ModelInfo> a = {{"y", ModelKind::Chat}, {"x", ModelKind::Chat}, {"x", ModelKind::Unknown}};
  std::vector<ModelInfo> b = {{"y", ModelKind::Embedding}, {"z", ModelKind::Embedding}, {"z", ModelKind::Unknown}};
  // An id that a already holds is not taken from b, so b's y is dropped and a's Chat entry stays.
  // Duplicates inside one list survive: x remains twice, and both z entries are appended because a
  // had no z before the merge. That makes y, x, x, z, z.
  merge_model_lists(a, b);
  EXPECT_EQ(ids_of(a), (std::vector<std::string>{"y", "x", "x", "z", "z"}));
  EXPECT_EQ(a[0].kind, ModelKind::Chat);
  sort_models_by_id(a);
  EXPECT_EQ(ids_of(a), (std::vector<std::string>{"x", "x", "y", "z", "z"}));
  EXPECT_EQ(a[0].kind, ModelKind::Chat);  // stable
  // Index 3 is the first z. Stability keeps b's Embedding entry ahead of its Unknown one, as it
  // keeps the Chat x ahead of the Unknown x at index 0.
  EXPECT_EQ(a[3].kind, ModelKind::Embedding);

  // Byte order puts capitals before small letters (Z is 0x5A, a is 0x61), and "ab" before "apple"
  // because b is below p. The first UTF-8 byte of é lies above the ASCII range, so it sorts last;
  // comparing bytes as signed values would put it first.
  std::vector<ModelInfo> mixed = {{"b"}, {"a"}, {"ab"}, {"apple"}, {"Zed"}, {"é"}};
  sort_models_by_id(mixed);
  EXPECT_EQ(ids_of(mixed), (std::vector<std::string>{"Zed", "a", "ab", "apple", "b", "é"}));
}

TEST(ModelListEndpoint, PresetChoice) {
  const ProviderEndpoint active{"http://active/v1", "ka"};
  // The active preset, ollama, has no profile here, so a request for it by name has to be answered
  // from active and not from this map.
  const std::map<std::string, ProviderEndpoint> profiles = {{"lmstudio", {"http://lm/v1", "kl"}}};
  // The requested name is trimmed before use. A missing, empty or blank name means the active
  // preset, and matching is case-sensitive, so LMStudio does not find lmstudio. The error text
  // quotes the trimmed name.
  const struct {
    std::optional<std::string> requested;
    std::string expected;  // base URL or error text
  } cases[] = {
      {std::nullopt, "http://active/v1"},
      {"", "http://active/v1"},
      {"  ", "http://active/v1"},
      {"ollama", "http://active/v1"},
      {" lmstudio\t", "http://lm/v1"},
      {" custom ", "invalid input: custom has not been set up under Assistant yet"},
      {"LMStudio", "invalid input: LMStudio has not been set up under Assistant yet"},
  };
  for (const auto& c : cases) {
    Result<ProviderEndpoint> chosen = choose_listing_endpoint("ollama", active, profiles, c.requested);
    EXPECT_EQ(chosen.ok() ? chosen->base_url : chosen.error().message(), c.expected);
  }
}

// --- The command ----------------------------------------------------------------

constexpr const char* kPlainList =
    R"({"object":"list","data":[{"id":"b-chat","architecture":{"output_modalities":["text"]}},)"
    R"({"id":"a-embed","architecture":{"output_modalities":["text"]}},{"id":"Zeta"}]})";
// a-embed is also in the plain list, there with text output, so the merged result shows which list
// wins. c-embed occurs only here and must be added.
constexpr const char* kEmbeddingList =
    R"({"data":[{"id":"a-embed","architecture":{"output_modalities":["embeddings"]}},)"
    R"({"id":"c-embed","architecture":{"output_modalities":["embeddings"]}}]})";

// Members are built in declaration order and destroyed in reverse. keys_scope_ is constructed from
// keys_, so keys_ has to be declared first, and app_ after both, so that the app starts and ends
// while the scope exists. Reordering the fields would change these lifetimes.
class LlmModelsCommand : public ::testing::Test {
 protected:
  LlmModelsCommand() : keys_scope_(keys_) {}

  void write_settings(const std::string& json) {
    // The temporary stream truncates an existing file and is closed at the end of this statement,
    // so the settings are on disk before a command runs and a second call replaces the first.
    std::ofstream(app_.data_dir() / "llm.json") << json;
  }

  MemoryCredentialStore keys_;
  ScopedCredentialStore keys_scope_;
  testing::TestApp app_;
  FakeModelServer server_;
};

TEST_F(LlmModelsCommand, MergesBothListsSortedById) {
  server_.on("/v1/models", CannedReply::json(200, kPlainList));
  server_.on("/v1/models?output_modalities=embeddings", CannedReply::json(200, kEmbeddingList));
  // The assistant is switched off in these settings, and listing models must work all the same.
  write_settings(R"({"enabled":false,"baseUrl":")" + server_.url("/v1") + R"("})");

  Json models = app_.ok("llm_models");
  std::vector<std::string> got;
  for (const Json& m : models) got.push_back(m["id"].get<std::string>() + ":" + m["kind"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::string>{"Zeta:unknown", "a-embed:chat", "b-chat:chat", "c-embed:embedding"}));

  // The plain list is requested first and the embedding list second. No key was stored, and
  // decorate_provider_request adds no Authorization header for an empty key.
  std::vector<testing::RecordedRequest> requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[1].query, "output_modalities=embeddings");
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
}

TEST_F(LlmModelsCommand, EmbeddingListFailureIsOnlyLogged) {
  server_.on("/v1/models", CannedReply::json(200, kPlainList));
  server_.on("/v1/models?output_modalities=embeddings", CannedReply::text(500, "boom"));
  write_settings(R"({"baseUrl":")" + server_.url("/v1") + R"("})");

  // Has to exist before the command runs to catch its warning. The count of one below also rules
  // out further log records from the same call.
  log::Capture capture;
  Json models = app_.ok("llm_models");
  EXPECT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0]["id"], "Zeta");
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, log::Level::Warn);
  EXPECT_EQ(capture.texts("app_lib::llm::provider"),
            (std::vector<std::string>{
                "the endpoint would not list embedding models: model error: provider refused the request: boom"}));
}

TEST_F(LlmModelsCommand, PlainListFailuresReachThePage) {
  const std::string url = server_.url("/v1/models");
  // The first reply is a refusal, whose JSON message is passed on. The other two have status 200
  // but fail the strict reading: one numeric price spoils the whole list, and a missing data key
  // is an error, not an empty list.
  const std::pair<CannedReply, std::string> cases[] = {
      {CannedReply::json(404, R"({"error":{"message":"model not found"}})"),
       "model error: provider refused the request: model not found"},
      {CannedReply::json(200, R"({"data":[{"id":"a","pricing":{"prompt":1}}]})"),
       "model error: the endpoint did not return a model list: error decoding response body for url (" + url + ")"},
      {CannedReply::json(200, R"({"object":"list"})"),
       "model error: the endpoint did not return a model list: error decoding response body for url (" + url + ")"},
  };
  write_settings(R"({"baseUrl":")" + server_.url("/v1") + R"("})");
  for (const auto& [reply, expected] : cases) {
    server_.on("/v1/models", reply);
    EXPECT_EQ(app_.rejected("llm_models"), expected);
  }
  // The command has to pick up the rewritten file within the same app, and the scheme is refused
  // with its own message.
  write_settings(R"({"baseUrl":"ftp://example.com"})");
  EXPECT_EQ(app_.rejected("llm_models"), "model error: provider URL must be http or https");
}

// A hostile endpoint's list of millions of models would take seconds and
// gigabytes to read and could never be drawn on the settings page.
TEST_F(LlmModelsCommand, AListLongerThanAnyRealOneIsRefused) {
  std::string huge = R"({"data":[)";
  // Appends entries until the text is longer than the bound. Each ends in a comma, and the last
  // entry added below closes the array, so the payload is valid JSON and only its size can cause
  // the refusal.
  for (size_t i = 0; huge.size() <= kLongestModelList; ++i) huge += R"({"id":"model-)" + std::to_string(i) + R"("},)";
  huge += R"({"id":"last"}]})";
  server_.on("/v1/models", CannedReply::json(200, huge));
  write_settings(R"({"baseUrl":")" + server_.url("/v1") + R"("})");
  // The size in the message comes from LlmClient::send, which shifts the client's longest_body
  // right by 20 bits: 16777216 bytes gives 16.
  EXPECT_EQ(app_.rejected("llm_models"), "model error: the endpoint did not return a model list: the reply is larger than 16 MiB");
}

TEST_F(LlmModelsCommand, AnotherPresetsSavedEndpointAndKey) {
  FakeModelServer other;
  other.on("/lm/models", CannedReply::json(200, R"({"data":[{"id":"local-model"}]})"));
  server_.on("/v1/models", CannedReply::json(200, R"({"data":[{"id":"active-model"}]})"));
  ASSERT_TRUE(keys_.write(api_key_entry_name("lmstudio"), "sk-lm").ok());
  // The active preset's address stands at the top level, while lmstudio's is under profiles. Its
  // base URL ends in a slash, and the request must still arrive at /lm/models with a single one.
  write_settings(R"({"preset":"ollama","baseUrl":")" + server_.url("/v1") + R"(","profiles":{"lmstudio":{"baseUrl":")" +
                 other.url("/lm/") + R"("}}})");

  Json models = app_.ok("llm_models", {{"preset", " lmstudio "}});
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["id"], "local-model");
  ASSERT_FALSE(other.requests().empty());
  // The key stored under lmstudio's entry name must go out with lmstudio's address, so the
  // endpoint and its key are switched together.
  EXPECT_EQ(other.requests()[0].header("Authorization"), "Bearer sk-lm");

  EXPECT_EQ(app_.ok("llm_models", {{"preset", "ollama"}})[0]["id"], "active-model");
  // A JSON null counts like a missing preset and selects the active endpoint.
  EXPECT_EQ(app_.ok("llm_models", {{"preset", nullptr}})[0]["id"], "active-model");
  // Counted before the refused call and compared after it, to show that an unknown preset fails
  // before a request reaches either server.
  size_t sent = server_.requests().size() + other.requests().size();
  EXPECT_EQ(app_.rejected("llm_models", {{"preset", " custom "}}),
            "invalid input: custom has not been set up under Assistant yet");
  EXPECT_EQ(server_.requests().size() + other.requests().size(), sent);
}

}  // namespace
}  // namespace stackmere::llm
