// The proxy rule: both letter cases, lower case first, the scheme's own
// variable before ALL_PROXY, and NO_PROXY passed on.
#include "http/proxy_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace stackmere::http {
namespace {

ProxyChoice choose(std::string_view scheme, const std::map<std::string, std::string>& environment) {
  return choose_proxy(scheme, [&](const char* name) -> const char* {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  });
}

TEST(ProxyChoice, EitherLetterCaseLowerFirst) {
  struct Case {
    const char* scheme;
    std::map<std::string, std::string> environment;
    std::string proxy;
  };
  const Case cases[] = {
      {"http", {}, ""},
      {"http", {{"HTTP_PROXY", "http://upper:3128"}}, "http://upper:3128"},
      {"http", {{"http_proxy", "http://lower:3128"}}, "http://lower:3128"},
      {"http", {{"http_proxy", "http://lower:3128"}, {"HTTP_PROXY", "http://upper:3128"}}, "http://lower:3128"},
      {"http", {{"http_proxy", ""}, {"HTTP_PROXY", "http://upper:3128"}}, "http://upper:3128"},
      {"https", {{"HTTPS_PROXY", "http://secure:3128"}, {"HTTP_PROXY", "http://plain:3128"}}, "http://secure:3128"},
      {"https", {{"https_proxy", "http://secure:3128"}}, "http://secure:3128"},
      {"http", {{"HTTPS_PROXY", "http://secure:3128"}}, ""},
      {"https", {{"ALL_PROXY", "socks5://all:1080"}}, "socks5://all:1080"},
      {"http", {{"all_proxy", "socks5://lower:1080"}, {"ALL_PROXY", "socks5://upper:1080"}}, "socks5://lower:1080"},
      {"http", {{"HTTP_PROXY", "http://own:3128"}, {"ALL_PROXY", "socks5://all:1080"}}, "http://own:3128"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
    EXPECT_EQ(choose(c.scheme, c.environment).proxy, c.proxy) << c.scheme << " with " << shown;
  }
}

TEST(ProxyChoice, ExclusionsInEitherLetterCase) {
  EXPECT_EQ(choose("http", {}).no_proxy, std::nullopt);
  EXPECT_EQ(choose("http", {{"NO_PROXY", "localhost,127.0.0.1"}}).no_proxy, "localhost,127.0.0.1");
  EXPECT_EQ(choose("https", {{"no_proxy", "a"}, {"NO_PROXY", "b"}}).no_proxy, "a");
}

}  // namespace
}  // namespace stackmere::http
