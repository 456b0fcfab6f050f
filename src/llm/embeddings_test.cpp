// Embeddings against the fake endpoint: the e5 prefixes, the body, vectors
// put back in input order, and every way a response is refused.
#include "llm/embeddings.h"

#include <gtest/gtest.h>

#include "testing/fake_model_server.h"

namespace stackmere::llm {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;

using Vectors = std::vector<std::vector<float>>;

// The role picks the prefix and the model name decides whether there is one at all. A capital E5
// after a slash still earns it, while the E5-Mistral instruct name, which also contains E5, must
// get none.
TEST(EmbeddingInputs, PrefixOnlyForTheE5Family) {
  struct Case {
    const char* model;
    EmbeddingRole role;
    std::string prefix;
  };
  const Case cases[] = {
      {"intfloat/multilingual-E5-small", EmbeddingRole::Query, "query: "},
      {"e5-large-v2", EmbeddingRole::Passage, "passage: "},
      {"intfloat/E5-Mistral-7b-instruct", EmbeddingRole::Passage, ""},
      {"nomic-embed-text", EmbeddingRole::Query, ""},
      {"bge-m3", EmbeddingRole::Passage, ""},
  };
  for (const Case& c : cases) {
    // Two texts go in so that a prefix put on the first one alone would fail.
    EXPECT_EQ(embedding_inputs(c.model, c.role, {"text", "two"}),
              (std::vector<std::string>{c.prefix + "text", c.prefix + "two"}))
        << c.model;
  }
}

// The expected vectors fit a stable sort by index, where an entry without a usable index takes its
// position in the data instead.
TEST(EmbeddingResponse, VectorsInInputOrder) {
  struct Case {
    const char* name;
    const char* document;
    size_t sent;
    Vectors vectors;
  };
  // In the repeated case the indexes 1, 0, 1 carry the vectors 2, 1, 3. Index 0 comes first, then
  // the two entries with index 1 in the order they arrived, which gives 1, 2, 3. In the bad index
  // case, -1, "0" and 1.5 are replaced by the positions 0, 1 and 2, so a number held in a string
  // does not count as an index.
  const Case cases[] = {
      {"shuffled indexes", R"({"data":[{"index":2,"embedding":[3]},{"index":0,"embedding":[1]},{"index":1,"embedding":[2]}]})",
       3, {{1}, {2}, {3}}},
      {"no index keeps data order", R"({"data":[{"embedding":[0.5,1]},{"embedding":[2,-3]}]})", 2, {{0.5f, 1}, {2, -3}}},
      {"bad index falls back to position",
       R"({"data":[{"index":-1,"embedding":[1]},{"index":"0","embedding":[2]},{"index":1.5,"embedding":[3]}]})", 3,
       {{1}, {2}, {3}}},
      {"repeated index keeps data order", R"({"data":[{"index":1,"embedding":[2]},{"index":0,"embedding":[1]},{"index":1,"embedding":[3]}]})",
       3, {{1}, {2}, {3}}},
      {"empty data for nothing asked", R"({"data":[],"model":"m"})", 0, {}},
      {"doubles become the nearest float", R"({"data":[{"embedding":[0.1,7]}]})", 1, {{0.1f, 7.0f}}},
  };
  for (const Case& c : cases) {
    Result<Vectors> vectors = parse_embeddings_response(Json::parse(c.document), c.sent);
    ASSERT_TRUE(vectors.ok()) << c.name << ": " << vectors.error().message();
    // The floats are compared exactly, without a tolerance. That works because 0.1f is itself the
    // float nearest to 0.1 and the other values have exact float forms.
    EXPECT_EQ(vectors.value(), c.vectors) << c.name;
  }
}

// Faults in the outer shape, in an entry and in a vector's elements have different causes, and the
// count is a fourth. An entry that is not an object, such as 7, is reported like one without a
// vector.
TEST(EmbeddingResponse, Refusals) {
  struct Case {
    const char* document;
    size_t sent;
    const char* cause;
  };
  const Case cases[] = {
      {R"({"object":"list"})", 1, "the endpoint returned no embeddings"},
      {R"({"data":{"embedding":[1]}})", 1, "the endpoint returned no embeddings"},
      {R"([{"embedding":[1]}])", 1, "the endpoint returned no embeddings"},
      {R"({"data":[{"index":0}]})", 1, "an embedding entry carried no vector"},
      {R"({"data":[{"embedding":"1,2"}]})", 1, "an embedding entry carried no vector"},
      {R"({"data":[7]})", 1, "an embedding entry carried no vector"},
      {R"({"data":[{"embedding":[1,null]}]})", 1, "an embedding contained a non-number"},
      {R"({"data":[{"embedding":[1,"2"]}]})", 1, "an embedding contained a non-number"},
      {R"({"data":[{"embedding":[1]}]})", 2, "asked for 2 embeddings and received 1"},
      {R"({"data":[{"embedding":[1]},{"embedding":[2]}]})", 1, "asked for 1 embeddings and received 2"},
      // The first fault wins, in data order, before the count is compared.
      {R"({"data":[{"embedding":[1]},{"embedding":[null]}]})", 5, "an embedding contained a non-number"},
  };
  for (const Case& c : cases) {
    Result<Vectors> vectors = parse_embeddings_response(Json::parse(c.document), c.sent);
    ASSERT_FALSE(vectors.ok()) << c.document;
    // The table holds the bare cause, and the prefix that message() puts before a model error is
    // added here.
    EXPECT_EQ(vectors.error().message(), std::string("model error: ") + c.cause) << c.document;
  }
}

// The base URL ends in a slash on purpose: the request path must still come out as /v1/embeddings,
// with no doubled slash. The feature must be enabled here, because a disabled one fails before
// anything is sent.
EmbeddingRequestSettings settings_for(const FakeModelServer& server, std::string model = "nomic-embed-text") {
  EmbeddingRequestSettings settings;
  settings.enabled = true;
  settings.endpoint.base_url = server.url("/v1/");
  settings.embedding_model = std::move(model);
  return settings;
}

TEST(EmbedTexts, SendsOneRequestAndOrdersTheVectors) {
  FakeModelServer server;
  // The reply lists index 1 before index 0, so vectors handed back in arrival order would fail the
  // comparison below.
  server.on("/v1/embeddings",
            CannedReply::json(200, R"({"object":"list","data":[{"index":1,"embedding":[0,1]},{"index":0,"embedding":[1,0]}]})"));
  // The spaces around the model name must be gone from the body.
  EmbeddingRequestSettings settings = settings_for(server, "  multilingual-e5-small ");
  settings.endpoint.api_key = "sk-e";

  // The quotes inside the first text check that it is escaped in the JSON body.
  Result<Vectors> vectors = embed_texts(settings, {"first \"one\"", "second"}, EmbeddingRole::Passage);
  ASSERT_TRUE(vectors.ok()) << vectors.error().message();
  EXPECT_EQ(vectors.value(), (Vectors{{1, 0}, {0, 1}}));

  auto requests = server.requests();
  // Both texts must travel in a single request. The assertion also guards the requests[0] accesses
  // that follow.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/v1/embeddings");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-e");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The body is compared as text, so key order and spacing matter as well as the values.
  EXPECT_EQ(requests[0].body,
            R"({"input":["passage: first \"one\"","passage: second"],"model":"multilingual-e5-small"})");
}

TEST(EmbedTexts, Failures) {
  FakeModelServer server;
  // The status is 200 here, so the failure has to come from decoding the body and not from the
  // status.
  server.on("/v1/embeddings", CannedReply::text(200, "<html><body>gateway</body></html>", "text/html"));
  server.on("/short/embeddings", CannedReply::json(200, R"({"data":[{"embedding":[1]}]})"));
  // The body is blank, so the expected message ends after the status, with no detail from the
  // provider.
  server.on("/down/embeddings", CannedReply::json(503, "  "));
  struct Case {
    const char* name;
    bool enabled;
    std::string base_url;
    std::string model;
    std::vector<std::string> texts;
    std::string message;  // empty: success with no vectors
    size_t sent;
  };
  // The cases fix the order of the checks. With the assistant off an empty text list is still an
  // error, while with it on and a model named the same list succeeds without a request. They also
  // fix how the path is built: a base URL without a path gets /v1 added, as the URL in the not
  // JSON case shows, while /short and /down are kept as given.
  const Case cases[] = {
      {"assistant off", false, server.url(), "m", {"a"}, "model error: no embedding model is selected", 0},
      {"assistant off, nothing to embed", false, server.url(), "m", {}, "model error: no embedding model is selected", 0},
      {"blank model", true, server.url(), " \n", {"a"}, "model error: no embedding model is selected", 0},
      {"nothing to embed", true, server.url(), "m", {}, "", 0},
      {"not JSON",
       true, server.url(), "m", {"a"},
       "model error: unreadable embedding response: error decoding response body for url (" +
           server.url("/v1/embeddings") + ")",
       1},
      {"count mismatch", true, server.url("/short"), "m", {"a", "b"},
       "model error: asked for 2 embeddings and received 1", 1},
      {"refusal", true, server.url("/down"), "m", {"a"},
       "model error: provider refused the request: 503 Service Unavailable", 1},
      {"bad URL", true, "", "m", {"a"}, "model error: invalid provider URL: relative URL without a base", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server serves all the cases and its request log keeps growing, so each case counts only
    // what was added after this point.
    size_t before = server.requests().size();
    EmbeddingRequestSettings settings;
    settings.enabled = c.enabled;
    settings.endpoint.base_url = c.base_url;
    settings.embedding_model = c.model;
    Result<Vectors> vectors = embed_texts(settings, c.texts, EmbeddingRole::Query);
    if (c.message.empty()) {
      ASSERT_TRUE(vectors.ok()) << vectors.error().message();
      EXPECT_TRUE(vectors->empty());
    } else {
      ASSERT_FALSE(vectors.ok());
      EXPECT_EQ(vectors.error().message(), c.message);
    }
    // A difference of 0 proves that the case was settled before anything reached the server, and 1
    // that a failed request was not repeated.
    EXPECT_EQ(server.requests().size() - before, c.sent);
  }
}

}  // namespace
}  // namespace stackmere::llm
