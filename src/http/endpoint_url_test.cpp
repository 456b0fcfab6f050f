// The endpoint address rule and the URL parser under it, by table.
#include "http/endpoint_url.h"

#include <gtest/gtest.h>

namespace stackmere::http {
namespace {

struct AddressCase {
  const char* base;
  const char* endpoint;
  const char* expected;  // the address, or the error's display text
};

TEST(ProviderEndpointUrl, AddressesAndRefusals) {
  const AddressCase cases[] = {
      {"  http://127.0.0.1:11434  ", "/chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
      {"\thttp://localhost:1234\n", "/models", "http://localhost:1234/v1/models"},
      {"http://localhost:1234/v1///", "/models", "http://localhost:1234/v1/models"},
      {"http://localhost:1234/v1", "/models", "http://localhost:1234/v1/models"},
      {"http://host/api", "/models", "http://host/api/models"},
      {"http://host/", "/embeddings", "http://host/v1/embeddings"},
      {"http://host/v1/models", "/models", "http://host/v1/models/models"},
      {"HTTPS://Example.COM:443/v1?x=1#top", "/models", "https://example.com/v1/models?x=1#top"},
      {"http://host:80/x/../v1/./", "/completions", "http://host/v1/completions"},
      {"http://host/%2e%2E/v1", "/models", "http://host/v1/models"},
      {"http:\\\\host\\v1\\", "/models", "http://host/v1/models"},
      {"http://[0:0::1]:8080", "/models", "http://[::1]:8080/v1/models"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "/models", "http://[2001:db8::1:0:0:1]/v1/models"},
      {"http://0x7f.1/v1", "/models", "http://127.0.0.1/v1/models"},
      {"http://2130706433/", "/models", "http://127.0.0.1/v1/models"},
      {"http://bücher.example/v1", "/models", "http://xn--bcher-kva.example/v1/models"},
      {"http://user:pa ss@host/v1", "/models", "http://user:pa%20ss@host/v1/models"},
      {"http://host/a b/{x}", "/models", "http://host/a%20b/%7Bx%7D/models"},
      {"http://host/v1?q=a b'", "/models", "http://host/v1/models?q=a%20b%27"},
      {"", "/models", "model error: invalid provider URL: relative URL without a base"},
      {"   ", "/models", "model error: invalid provider URL: relative URL without a base"},
      {"127.0.0.1:11434", "/models", "model error: invalid provider URL: relative URL without a base"},
      {"/v1", "/models", "model error: invalid provider URL: relative URL without a base"},
      {"localhost:11434", "/models", "model error: provider URL must be http or https"},
      {"ftp://example.com/", "/models", "model error: provider URL must be http or https"},
      {"file:///tmp/x", "/models", "model error: provider URL must be http or https"},
      {"http://", "/models", "model error: invalid provider URL: empty host"},
      {"http://user@/v1", "/models", "model error: invalid provider URL: empty host"},
      {"http://host:99999", "/models", "model error: invalid provider URL: invalid port number"},
      {"http://host:12a/", "/models", "model error: invalid provider URL: invalid port number"},
      {"http://[::1", "/models", "model error: invalid provider URL: invalid IPv6 address"},
      {"http://[::g]/", "/models", "model error: invalid provider URL: invalid IPv6 address"},
      {"http://1.2.3.256/", "/models", "model error: invalid provider URL: invalid IPv4 address"},
      {"http://1.2.3.09/", "/models", "model error: invalid provider URL: invalid IPv4 address"},
      {"http://exa<mple.com/", "/models", "model error: invalid provider URL: invalid domain character"},
      {"http://exa%20mple.com/", "/models", "model error: invalid provider URL: invalid domain character"},
      {"http://xn--ls8h-.com/", "/models", "model error: invalid provider URL: invalid international domain name"},
  };
  for (const AddressCase& c : cases) {
    Result<ParsedUrl> url = provider_endpoint_url(c.base, c.endpoint);
    std::string got = url.ok() ? url->href() : url.error().message();
    EXPECT_EQ(got, c.expected) << "base " << c.base;
    if (!url.ok()) {
      EXPECT_EQ(url.error().kind(), ErrorKind::Model) << "base " << c.base;
    }
  }
}

TEST(ProviderEndpointUrl, QueryPairGoesAfterAnyExistingQuery) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://host/v1", "http://host/v1/models?output_modalities=embeddings"},
      {"http://host/v1?key=a", "http://host/v1/models?key=a&output_modalities=embeddings"},
      {"http://host/v1?", "http://host/v1/models?output_modalities=embeddings"},
      {"http://host/v1#frag", "http://host/v1/models?output_modalities=embeddings#frag"},
  };
  for (const auto& [base, expected] : cases) {
    Result<ParsedUrl> url = provider_endpoint_url(base, "/models");
    ASSERT_TRUE(url.ok()) << base;
    url->append_query_pair("output_modalities", "embeddings");
    EXPECT_EQ(url->href(), expected);
  }
  Result<ParsedUrl> url = provider_endpoint_url("http://host", "/models");
  ASSERT_TRUE(url.ok());
  url->append_query_pair("a b", "x&y=z");
  EXPECT_EQ(url->href(), "http://host/v1/models?a+b=x%26y%3Dz");
}

}  // namespace
}  // namespace stackmere::http
