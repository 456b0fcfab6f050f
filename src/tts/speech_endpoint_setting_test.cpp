// The read-aloud endpoint setting: which addresses a developer may point
// online read-aloud at, and that plain http never leaves the machine.
#include "tts/speech_endpoint_setting.h"

#include <gtest/gtest.h>

#include "translation/web_service_hosts.h"

namespace stackmere::tts {
namespace {

// Passes values straight to speech_base_url_setting, with no environment involved, and checks
// either the returned base or the full error text. The first test covers the fallback to the
// public host, the second the rule on schemes and hosts.
TEST(SpeechEndpointSetting, UnsetOrEmptyMeansThePublicHost) {
  for (std::optional<std::string_view> value : {std::optional<std::string_view>(), std::optional<std::string_view>("")}) {
    Result<std::string> base = speech_base_url_setting(value);
    ASSERT_TRUE(base.ok());
    EXPECT_EQ(base.value(), translation::kPublicReadAloudBaseUrl);
  }
}

TEST(SpeechEndpointSetting, AcceptsHttpsAnywhereAndHttpOnlyOnLoopback) {
  struct Case {
    const char* value;
    const char* error;  // nullptr: accepted unchanged
  };
  const Case cases[] = {
      {"https://speech.example.org/base", nullptr},
      {"http://127.0.0.1:8123", nullptr},
      {"http://127.45.0.9/", nullptr},
      {"http://localhost:9000", nullptr},
      {"http://[::1]:9000", nullptr},
      {"http://192.168.1.5:8123", "plain http is allowed only for a loopback host"},
      {"http://127.example.com", "plain http is allowed only for a loopback host"},
      {"http://localhost.example.com", "plain http is allowed only for a loopback host"},
      {"ftp://127.0.0.1/", "the scheme must be http or https"},
      {"speech.example.org", "not an absolute URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Result<std::string> base = speech_base_url_setting(c.value);
    if (c.error == nullptr) {
      // ASSERT ends the test on failure, so the next line does not read a value from a failed
      // result.
      ASSERT_TRUE(base.ok()) << base.error().message();
      EXPECT_EQ(base.value(), c.value);
    } else {
      ASSERT_FALSE(base.ok());
      EXPECT_EQ(base.error().message(), std::string("invalid input: STACKMERE_SPEECH_URL: ") + c.error);
    }
  }
}

}  // namespace
}  // namespace stackmere::tts
