// The provider client against the fake endpoint on 127.0.0.1: what goes out
// (method, headers, body), refusals, transport failures, time-outs given as
// short bounds against a server that stays silent, and the streaming seam.
#include "llm/provider_client.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/fake_model_server.h"

namespace stackmere::llm {
namespace {

using namespace std::chrono_literals;
using testing::CannedReply;
using testing::FakeModelServer;

http::ParsedUrl url_of(const std::string& base, const char* path = "/models") {
  Result<http::ParsedUrl> url = http::provider_endpoint_url(base, path);
  EXPECT_TRUE(url.ok()) << base;
  return url.ok() ? url.value() : http::ParsedUrl();
}

Result<ProviderResponse> send_get(const std::string& base, const ProviderEndpoint& endpoint,
                                  ClientOptions options = {}) {
  Result<LlmClient> client = build_llm_client(options);
  if (!client.ok()) return client.take_error();
  ProviderRequest request = ProviderRequest::get(url_of(base));
  decorate_provider_request(request, endpoint);
  return client->send(request);
}

TEST(ProviderHeaders, KeyAndRouterTitle) {
  struct Case {
    const char* base;
    const char* key;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"http://127.0.0.1:1/v1", "", {}},
      {"http://127.0.0.1:1/v1", " ", {{"Authorization", "Bearer  "}}},
      {"http://127.0.0.1:1/v1", "sk-1", {{"Authorization", "Bearer sk-1"}}},
      {"https://openrouter.ai/api/v1", "", {{"X-Title", "Stackmere"}}},
      {"http://OpenRouter.AI:8443/api/v1", "k", {{"Authorization", "Bearer k"}, {"X-Title", "Stackmere"}}},
      {"https://api.openrouter.ai/v1", "", {}},
      {"https://openrouter.ai.example.com/v1", "", {}},
  };
  for (const Case& c : cases) {
    ProviderRequest request = ProviderRequest::get(url_of(c.base));
    decorate_provider_request(request, {c.base, c.key});
    std::vector<std::pair<std::string, std::string>> got;
    for (const HttpHeader& header : request.headers) {
      got.emplace_back(header.name, header.value);
      EXPECT_EQ(header.sensitive, header.name == "Authorization");
    }
    EXPECT_EQ(got, c.expected) << c.base << " key '" << c.key << "'";
  }
}

TEST(ProviderClient, SendsWhatTheEndpointRelies) {
  FakeModelServer server;
  server.on("/v1/models", CannedReply::json(200, R"({"data":[]})"));
  server.on("/v1/embeddings", CannedReply::json(200, R"({"data":[]})"));

  Result<ProviderResponse> with_key = send_get(server.url("/v1"), {server.url("/v1"), "sk-test"});
  ASSERT_TRUE(with_key.ok()) << with_key.error().message();
  EXPECT_EQ(with_key->status, 200);
  EXPECT_EQ(with_key->body, R"({"data":[]})");
  EXPECT_EQ(with_key->end, BodyEnd::Complete);
  ASSERT_TRUE(send_get(server.url("/v1"), {server.url("/v1"), ""}).ok());

  Result<LlmClient> client = build_llm_client(std::nullopt);
  ASSERT_TRUE(client.ok());
  ProviderRequest post = ProviderRequest::post_json(url_of(server.url(), "/embeddings"), R"({"input":["a"]})");
  ASSERT_TRUE(client->send(post).ok());

  std::vector<testing::RecordedRequest> got = server.requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].path, "/v1/models");
  EXPECT_EQ(got[0].header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(got[0].header("User-Agent"), "Stackmere/0.1 study-assistant");
  EXPECT_EQ(got[0].header("X-Title"), std::nullopt);
  EXPECT_EQ(got[1].header("Authorization"), std::nullopt);
  EXPECT_EQ(got[2].method, "POST");
  EXPECT_EQ(got[2].path, "/v1/embeddings");
  EXPECT_EQ(got[2].header("Content-Type"), "application/json");
  EXPECT_EQ(got[2].header("Expect"), std::nullopt);
  EXPECT_EQ(got[2].body, R"({"input":["a"]})");
}

TEST(ProviderClient, RefusalsAndBrokenKeysNeverShowTheKey) {
  FakeModelServer server;
  const std::string key = "sk-secret-4711";
  server.on("/v1/models", CannedReply::json(401, R"({"error":{"message":"Incorrect API key provided: sk-secret-4711."}})"));

  Result<ProviderResponse> refused = send_get(server.url("/v1"), {server.url("/v1"), key});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "model error: provider refused the request: Incorrect API key provided: ***.");

  // A key with a line break would split the request, one with NUL would cut
  // it short: neither is ever sent.
  for (const std::string broken_key : {std::string("sk-secret\r\nX-Evil: 1"), std::string("sk-a\rb"),
                                       std::string("sk-a\nb"), std::string("sk-a\0b", 6)}) {
    Result<ProviderResponse> broken = send_get(server.url("/v1"), {server.url("/v1"), broken_key});
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message(), "model error: builder error");
  }
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ProviderClient, RedirectsKeepTheKeyOnTheirOwnHostOnly) {
  FakeModelServer server;
  const std::string port = std::to_string(server.port());
  // localhost and 127.0.0.1 are the same server under two host names.
  server.on("/v1/models", CannedReply::redirect(302, "http://localhost:" + port + "/v2/models"));
  server.on("/v2/models", CannedReply::redirect(307, "http://127.0.0.1:" + port + "/v3/models"));
  server.on("/v3/models", CannedReply::json(200, R"({"data":[]})"));
  server.on("/loop/models", CannedReply::redirect(302, "/loop/models"));

  const std::string base = "http://localhost:" + port + "/v1";
  Result<ProviderResponse> followed = send_get(base, {base, "sk-redirected"});
  ASSERT_TRUE(followed.ok()) << followed.error().message();
  auto got = server.requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].header("Authorization"), "Bearer sk-redirected");
  EXPECT_EQ(got[1].header("Authorization"), "Bearer sk-redirected") << "same host";
  EXPECT_EQ(got[2].path, "/v3/models");
  EXPECT_EQ(got[2].header("Authorization"), std::nullopt) << "another host";

  const std::string loop = server.url("/loop");
  Result<ProviderResponse> looping = send_get(loop, {loop, ""});
  ASSERT_FALSE(looping.ok());
  EXPECT_EQ(looping.error().message(), "model error: error following redirect for url (" + server.url("/loop/models") + ")");
  EXPECT_EQ(server.requests().size(), 3u + 1u + 10u) << "the first request and ten redirects";
}

TEST(ProviderClient, UpperCaseHttpProxyIsHonoured) {
  FakeModelServer proxy;
  const char* saved_lower = std::getenv("http_proxy");
  const char* saved_upper = std::getenv("HTTP_PROXY");
  const char* saved_no = std::getenv("NO_PROXY");
  const char* saved_no_lower = std::getenv("no_proxy");
  std::string keep[4] = {saved_lower ? saved_lower : "", saved_upper ? saved_upper : "", saved_no ? saved_no : "",
                         saved_no_lower ? saved_no_lower : ""};
  ::unsetenv("http_proxy");
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  ::setenv("HTTP_PROXY", proxy.url().c_str(), 1);

  const std::string base = "http://models.example.invalid/v1";
  Result<ProviderResponse> sent = send_get(base, {base, ""});

  auto restore = [](const char* name, const char* was, const std::string& value) {
    if (was != nullptr) ::setenv(name, value.c_str(), 1); else ::unsetenv(name);
  };
  restore("http_proxy", saved_lower, keep[0]);
  restore("HTTP_PROXY", saved_upper, keep[1]);
  restore("NO_PROXY", saved_no, keep[2]);
  restore("no_proxy", saved_no_lower, keep[3]);

  // The proxy got the request in absolute form (it answers 404: no such route).
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_NE(proxy.requests()[0].path.find("models.example.invalid/v1/models"), std::string::npos)
      << proxy.requests()[0].path;
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().message().rfind("model error: provider refused the request: ", 0), 0u);
}

TEST(ProviderClient, UnreachableHostsGiveReadableTexts) {
  uint16_t port = testing::unused_local_port();
  const std::string key = "sk-unreachable-1";
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/v1",
       "model error: could not reach the model server — is Ollama or LM Studio running?"},
      // The whole 127/8 block is this machine, but only 127.0.0.1 counts as the local server.
      {"http://127.0.0.2:" + std::to_string(port) + "/v1",
       "model error: could not reach the provider — check the endpoint and your connection"},
  };
  for (const auto& [base, expected] : cases) {
    Result<ProviderResponse> sent = send_get(base, {base, key});
    ASSERT_FALSE(sent.ok()) << base;
    EXPECT_EQ(sent.error().message(), expected);
    EXPECT_EQ(sent.error().message().find(key), std::string::npos);
  }
}

TEST(ProviderClient, TimeOutsBeforeAndDuringTheBody) {
  FakeModelServer server;
  server.on("/v1/models", CannedReply::silent());
  server.on("/v2/models", CannedReply::head_then_stall({R"({"data":)"}));
  ClientOptions short_bound;
  short_bound.total_timeout = 200ms;

  Result<ProviderResponse> silent = send_get(server.url("/v1"), {server.url("/v1"), "sk-timeout"}, short_bound);
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().kind(), ErrorKind::Model);
  EXPECT_EQ(silent.error().message(), "model error: error sending request for url (" + server.url("/v1/models") + ")");

  Result<ProviderResponse> stalled = send_get(server.url("/v2"), {server.url("/v2"), ""}, short_bound);
  ASSERT_TRUE(stalled.ok()) << stalled.error().message();
  EXPECT_EQ(stalled->end, BodyEnd::Fault);
  EXPECT_EQ(stalled->fault, "request or response body error for url (" + server.url("/v2/models") + ")");
}

TEST(ProviderClient, StreamingSinkStopsCancelsAndIdles) {
  FakeModelServer server;
  server.on("/v1/chat/completions", CannedReply::chunked({"data: a\n\n", "data: b\n\n", "data: c\n\n"}));
  server.on("/v2/chat/completions", CannedReply::head_then_stall({"data: a\n\n"}));
  server.on("/v3/chat/completions", CannedReply::json(429, R"({"error":{"message":"slow down"}})"));

  auto stream = [&](const std::string& version, ClientOptions options, const BodySink& sink,
                    const std::atomic<bool>* cancel) {
    Result<LlmClient> client = build_llm_client(options);
    EXPECT_TRUE(client.ok());
    ProviderRequest request = ProviderRequest::post_json(url_of(server.url(version), "/chat/completions"), "{}");
    return client->send(request, sink, cancel);
  };

  std::string seen;
  Result<ProviderResponse> whole = stream("/v1", {}, [&](std::string_view piece) {
    seen += piece;
    return true;
  }, nullptr);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->end, BodyEnd::Complete);
  EXPECT_EQ(seen, "data: a\n\ndata: b\n\ndata: c\n\n");
  EXPECT_EQ(whole->body, "");

  int pieces = 0;
  Result<ProviderResponse> stopped = stream("/v1", {}, [&](std::string_view) { return ++pieces < 1; }, nullptr);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(stopped->end, BodyEnd::StoppedBySink);

  std::atomic<bool> cancel{false};
  Result<ProviderResponse> cancelled = stream("/v2", {}, [&](std::string_view) {
    cancel = true;
    return true;
  }, &cancel);
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(cancelled->end, BodyEnd::Cancelled);

  ClientOptions idle;
  idle.idle_timeout = 50ms;
  Result<ProviderResponse> idled = stream("/v2", idle, [](std::string_view) { return true; }, nullptr);
  ASSERT_TRUE(idled.ok());
  EXPECT_EQ(idled->end, BodyEnd::IdleTimeout);

  bool sink_called = false;
  Result<ProviderResponse> refused = stream("/v3", {}, [&](std::string_view) {
    sink_called = true;
    return true;
  }, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "model error: provider refused the request: slow down");
  EXPECT_FALSE(sink_called);
}

// A peer that sends without end: a refusal is judged on the start of its
// body, a success body read whole stops at its bound, and neither fills the
// memory. The total bound only keeps a failing run from hanging.
TEST(ProviderClient, APeerThatSendsWithoutEndIsCutOff) {
  FakeModelServer server;
  const std::string block(64 * 1024, 'x');
  server.on("/v1/models", CannedReply::endless(200, {block}, "application/json"));
  server.on("/v1/chat/completions", CannedReply::endless(500, {block}, "text/html"));
  ClientOptions bounded;
  bounded.total_timeout = 60s;
  bounded.longest_body = size_t{1} << 20;

  Result<ProviderResponse> whole = send_get(server.url("/v1"), {server.url("/v1"), ""}, bounded);
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(whole->end, BodyEnd::Fault);
  EXPECT_EQ(whole->fault, "the reply is larger than 1 MiB");
  EXPECT_TRUE(whole->body.empty());

  Result<LlmClient> client = build_llm_client(bounded);
  ASSERT_TRUE(client.ok());
  ProviderRequest request = ProviderRequest::post_json(url_of(server.url("/v1"), "/chat/completions"), "{}");
  Result<ProviderResponse> refused = client->send(request, [](std::string_view) { return true; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "model error: provider refused the request: " + std::string(300, 'x'));
}

}  // namespace
}  // namespace stackmere::llm
