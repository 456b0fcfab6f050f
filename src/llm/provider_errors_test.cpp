// Refusal texts and the judgement of transport failures by host.
#include "llm/provider_errors.h"

#include <gtest/gtest.h>

namespace stackmere::llm {
namespace {

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ProviderRefusal, StatusAndBodyGiveTheDetail) {
  const std::string long_page = "<html>" + repeat("é", 1994);  // 2,000 characters
  struct Case {
    long status;
    std::string body;
    std::string expected;  // empty: the status passes
  } cases[] = {
      {200, "not even json", ""},
      {204, "", ""},
      {299, "", ""},
      {404, R"({"error":{"message":"model not found","code":404}})", "provider refused the request: model not found"},
      {400, R"({"error":"bad request body"})", R"(provider refused the request: "bad request body")"},
      {400, R"({"error":{"code":7,"type":"x"}})", R"(provider refused the request: {"code":7,"type":"x"})"},
      {400, R"({"error":{"message":42}})", R"(provider refused the request: {"message":42})"},
      {422, R"({"detail":"no"})", R"(provider refused the request: {"detail":"no"})"},
      {500, long_page, "provider refused the request: <html>" + repeat("é", 294)},
      {502, "\xff\xfe ok", "provider refused the request: \xEF\xBF\xBD\xEF\xBF\xBD ok"},
      {503, "", "provider refused the request: 503 Service Unavailable"},
      {503, " \n\t", "provider refused the request: 503 Service Unavailable"},
      {418, R"({"error":{"message":"  "}})", "provider refused the request: 418 I'm a teapot"},
      {401, R"({"error":{"message":"  padded  "}})", "provider refused the request:   padded  "},
      {599, "", "provider refused the request: 599 <unknown status code>"},
      {302, "", "provider refused the request: 302 Found"},
  };
  for (const Case& c : cases) {
    Status checked = check_response_status(c.status, c.body);
    if (c.expected.empty()) {
      EXPECT_TRUE(checked.ok()) << c.status;
      continue;
    }
    ASSERT_FALSE(checked.ok()) << c.status;
    EXPECT_EQ(checked.error().kind(), ErrorKind::Model);
    EXPECT_EQ(checked.error().cause(), c.expected) << c.status;
  }
}

TEST(ProviderRefusal, ErrorObjectText) {
  EXPECT_EQ(provider_error_message(Json::parse(R"({"message":"quota"})")), "quota");
  EXPECT_EQ(provider_error_message(Json("plain")), "\"plain\"");
  EXPECT_EQ(provider_error_message(Json::parse(R"({"msg":"x"})")), R"({"msg":"x"})");
}

TEST(ProviderTransport, ConnectionFailuresAreJudgedByHost) {
  const std::string local = "could not reach the model server — is Ollama or LM Studio running?";
  const std::string remote = "could not reach the provider — check the endpoint and your connection";
  const std::pair<const char*, std::string> cases[] = {
      {"http://localhost:1/v1", local},       {"http://LOCALHOST:1/v1", local},
      {"http://127.0.0.1:1/v1", local},       {"http://0.0.0.0:1/v1", local},
      {"http://[::1]:1/v1", local},           {"http://[0::1]/v1", local},
      {"http://127.0.0.2:1/v1", remote},      {"http://example.com/v1", remote},
      {"http://localhost.localdomain/", remote}, {"https://api.example.org/v1", remote},
  };
  for (const auto& [base, expected] : cases) {
    Result<http::ParsedUrl> url = http::provider_endpoint_url(base, "/models");
    ASSERT_TRUE(url.ok()) << base;
    AppError error = transport_error_message(http::TransportFault::Connect, *url);
    EXPECT_EQ(error.kind(), ErrorKind::Model);
    EXPECT_EQ(error.cause(), expected) << base;
  }
}

TEST(ProviderTransport, OtherFaultsNameTheClientAndTheUrl) {
  Result<http::ParsedUrl> url = http::provider_endpoint_url("http://localhost:9/v1", "/models");
  ASSERT_TRUE(url.ok());
  const std::pair<http::TransportFault, const char*> cases[] = {
      {http::TransportFault::Builder, "builder error"},
      {http::TransportFault::Send, "error sending request for url (http://localhost:9/v1/models)"},
      {http::TransportFault::Body, "request or response body error for url (http://localhost:9/v1/models)"},
      {http::TransportFault::Redirect, "error following redirect for url (http://localhost:9/v1/models)"},
      {http::TransportFault::Decode, "error decoding response body for url (http://localhost:9/v1/models)"},
  };
  for (const auto& [fault, expected] : cases) {
    EXPECT_EQ(transport_error_message(fault, *url).message(), std::string("model error: ") + expected);
  }
}

TEST(ProviderTransport, CredentialsOfTheBaseUrlAreNeverShown) {
  for (const char* base : {"http://alice:s3cret-pw@localhost:9/v1", "http://s3cret-pw@localhost:9/v1",
                           "http://alice:s3cret-pw@localhost:9/v1?x=1"}) {
    Result<http::ParsedUrl> url = http::provider_endpoint_url(base, "/models");
    ASSERT_TRUE(url.ok()) << base;
    EXPECT_NE(url->href().find("s3cret-pw@"), std::string::npos) << "the request itself keeps them";
    using http::TransportFault;
    for (TransportFault fault : {TransportFault::Send, TransportFault::Body, TransportFault::Redirect,
                                 TransportFault::Decode, TransportFault::Connect}) {
      std::string text = transport_error_message(fault, *url).message();
      EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
      EXPECT_EQ(text.find("alice"), std::string::npos) << text;
    }
    EXPECT_EQ(http::fault_description(TransportFault::Send, *url)
                  .rfind("error sending request for url (http://localhost:9/v1/models", 0),
              0u);
  }
}

}  // namespace
}  // namespace stackmere::llm
