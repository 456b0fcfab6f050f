// Where the web services are reached: the base URLs taken from the
// environment at start-up and the rule on the addresses built under them.
#include "translation/web_service_hosts.h"

#include <gtest/gtest.h>

#include <map>

namespace stackmere::translation {
namespace {

// Tests two stages apart from each other: choosing the base URLs from environment variables, and
// building an address under a base. The lookups read a local map instead of the process
// environment, and the hosts in force are not touched, so the tests do not depend on each other.
// Bad bases appear in both stages, kept as given in the first and refused in the second.
TEST(WebServiceHosts, TranslationBaseComesFromTheEnvironmentOrThePublicHost) {
  struct Case {
    const char* value;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, std::string(kPublicTranslationBaseUrl)},
      {"", std::string(kPublicTranslationBaseUrl)},
      {" \t\n", std::string(kPublicTranslationBaseUrl)},
      {"  http://127.0.0.1:8123/base \n", "http://127.0.0.1:8123/base"},
      {"https://translate.example.org", "https://translate.example.org"},
      // Kept as given: the requests say what is wrong with it.
      {"http://translate.example.org", "http://translate.example.org"},
  };
  for (const Case& c : cases) {
    std::map<std::string, const char*> env;
    // An unset variable is left out of the map, so the lookup answers nullptr, which is a
    // different case from the empty string in the next row.
    if (c.value != nullptr) env[kTranslateUrlVariable] = c.value;
    WebServiceHosts hosts = web_service_hosts_from_environment([&](const char* name) -> const char* {
      auto found = env.find(name);
      return found == env.end() ? nullptr : found->second;
    });
    EXPECT_EQ(hosts.translation_base_url, c.expected) << (c.value ? c.value : "(unset)");
    // The map never holds the read-aloud variable, so this base must stay public whatever the
    // translation variable says.
    EXPECT_EQ(hosts.read_aloud_base_url, kPublicReadAloudBaseUrl);
  }
}

TEST(WebServiceHosts, ReadAloudBaseComesFromItsOwnVariable) {
  std::map<std::string, const char*> env{{kSpeechUrlVariable, " http://127.0.0.1:8124\n"}};
  // Captures the map by reference, so clearing it further down changes what this same lookup
  // answers.
  auto lookup = [&](const char* name) -> const char* {
    auto found = env.find(name);
    return found == env.end() ? nullptr : found->second;
  };
  WebServiceHosts hosts = web_service_hosts_from_environment(lookup);
  EXPECT_EQ(hosts.read_aloud_base_url, "http://127.0.0.1:8124");
  EXPECT_EQ(hosts.translation_base_url, kPublicTranslationBaseUrl);

  env.clear();
  // The second call must give the public host again, which shows that nothing is remembered from
  // the first.
  EXPECT_EQ(web_service_hosts_from_environment(lookup).read_aloud_base_url, kPublicReadAloudBaseUrl);
}

TEST(WebServiceHosts, PlainHttpOnlyReachesThisMachine) {
  struct Case {
    const char* base;
    const char* address;  // the address of "/translate_a/single", or the error's display text
  };
  // The "/proxy/?k=v" row shows the path being extended in front of the query.
  // "127.0.0.1.example.org" begins like a loopback address but is an ordinary name, so it is
  // refused. The ftp row has a loopback host and still fails, because the scheme is judged before
  // the host.
  const Case cases[] = {
      {"https://translate.example.org", "https://translate.example.org/translate_a/single"},
      {"https://translate.example.org/proxy/?k=v", "https://translate.example.org/proxy/translate_a/single?k=v"},
      {"http://127.0.0.1:9000", "http://127.0.0.1:9000/translate_a/single"},
      {"http://localhost:9000/", "http://localhost:9000/translate_a/single"},
      {"http://[::1]:9000", "http://[::1]:9000/translate_a/single"},
      {"http://translate.example.org",
       "translation service error: invalid service URL: plain http is allowed only for a loopback host; use https"},
      {"http://127.0.0.1.example.org",
       "translation service error: invalid service URL: plain http is allowed only for a loopback host; use https"},
      {"ftp://127.0.0.1/", "translation service error: invalid service URL: the scheme must be http or https"},
      {"translate.example.org", "translation service error: invalid service URL: relative URL without a base"},
  };
  for (const Case& c : cases) {
    auto url = web_service_url(c.base, "/translate_a/single", ErrorKind::Translation);
    EXPECT_EQ(url.ok() ? url->href() : url.error().message(), c.address) << c.base;
    // Once the base has passed its check, web_service_url only edits the path, so the two
    // functions must agree on success in every row.
    EXPECT_EQ(check_web_service_base(c.base, ErrorKind::Translation).ok(), url.ok()) << c.base;
  }
}

}  // namespace
}  // namespace stackmere::translation
