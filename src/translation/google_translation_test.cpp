// The web route of translation: its request, statuses and reply reading,
// and the cache around it, against a fake web service on 127.0.0.1.
#include "translation/google_translation.h"

#include <gtest/gtest.h>

#include "testing/fake_web_services.h"

namespace stackmere::translation {
namespace {

using testing::CannedReply;
using testing::FakeWebServices;
using testing::FormFields;

// Feeds literal replies straight to the parser, with no server or cache, so each row shows one
// rule of the reply's shape.
TEST(GoogleTranslation, ReadsSegmentsAndDetectedLanguage) {
  struct Case {
    const char* reply;
    const char* text;      // translatedText, or the error's display text
    const char* detected;  // nullptr: none
  };
  // The rows fall into three groups: replies that give text, replies whose outer shape is refused,
  // and replies of the right shape with no text in them. In the fourth row only ["Hallo"] counts;
  // the null, the empty array, the null text and the number are passed over. In the third the
  // language is the number 7, so none is reported.
  const Case cases[] = {
      {R"([[["Hallo ","Hello ",null],["Welt","world",null]],null,"en"])", "Hallo Welt", "en"},
      {R"([[["Hallo","Hello",null]]])", "Hallo", nullptr},
      {R"([[["Hallo","Hello",null]],null,7])", "Hallo", nullptr},
      {R"([[null,[],[null,"x"],["Hallo"],[5]],null,"en"])", "Hallo", "en"},
      {R"({"sentences":[]})", "translation service error: unexpected response shape", nullptr},
      {R"([])", "translation service error: unexpected response shape", nullptr},
      {R"([null,null,"en"])", "translation service error: unexpected response shape", nullptr},
      {R"([[],null,"en"])", "translation service error: translation response did not contain text", nullptr},
      {R"([[null,[]],null,"en"])", "translation service error: translation response did not contain text", nullptr},
  };
  for (const Case& c : cases) {
    // This parse throws on malformed JSON, so every row must be valid JSON; bodies that are not
    // are covered by a test of their own further down.
    auto result = parse_google_translation(Json::parse(c.reply));
    // A failed result holds no value to read, so the row ends here, with the text column compared
    // to the error's message.
    if (!result.ok()) {
      EXPECT_EQ(result.error().message(), c.text) << c.reply;
      continue;
    }
    EXPECT_EQ(result->translated_text, c.text) << c.reply;
    EXPECT_EQ(result->detected_source_language, c.detected ? std::optional<std::string>(c.detected) : std::nullopt)
        << c.reply;
    EXPECT_EQ(result->engine, "google");
  }
}

// Calls the mapping directly. 500 and 404 stand for the statuses without a text of their own,
// where the number itself appears in the message.
TEST(GoogleTranslation, StatusesMapToKindsAndTexts) {
  const std::string rate_limited =
      "Google is rate-limiting translations from this network. It clears on its own \u2014 wait a few minutes, or "
      "set a translation model up in Settings.";
  struct Case {
    long status;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {403, ErrorKind::TranslationRateLimited, rate_limited},
      {429, ErrorKind::TranslationRateLimited, rate_limited},
      {502, ErrorKind::Translation, "The translation service is unavailable. Try again."},
      {503, ErrorKind::Translation, "The translation service is unavailable. Try again."},
      {504, ErrorKind::Translation, "The translation service is unavailable. Try again."},
      {500, ErrorKind::Translation, "the translation service answered 500"},
      {404, ErrorKind::Translation, "the translation service answered 404"},
  };
  for (const Case& c : cases) {
    AppError error = google_error_message(c.status);
    EXPECT_EQ(error.kind(), c.kind) << c.status;
    // The prefix is not written by google_error_message; it comes from AppError's message(), so
    // the table leaves it out and it is added here.
    EXPECT_EQ(error.message(), "translation service error: " + c.text) << c.status;
  }
}

// Runs the whole route once and then repeats it, using the server's request count to tell a cached
// answer from a fetched one.
TEST(GoogleTranslation, SendsTheFormAndCachesTheResult) {
  FakeWebServices web;
  // The two segments are joined by the parser, hence the single text "Hallo Welt" expected below.
  web.answer_translation(testing::translation_reply({"Hallo ", "Welt"}, "en"));
  TranslationCache cache;

  auto first = translate_with_google(web.base_url(), "Hello world & more", "de", cache);
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_EQ(*first, (TranslationResult{"Hallo Welt", "en", "google"}));

  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/translate_a/single");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("User-Agent"), std::string(kTranslationUserAgent));
  // Pins the exact bytes, including field order: a space is sent as "+" and "&" as "%26".
  EXPECT_EQ(requests[0].body, "client=gtx&sl=auto&tl=de&dt=t&q=Hello+world+%26+more");
  // Decoding the body again shows that the escaped "&" stayed inside q and did not split it into
  // two fields.
  EXPECT_EQ(testing::decode_form(requests[0].body),
            (FormFields{{"client", "gtx"}, {"sl", "auto"}, {"tl", "de"}, {"dt", "t"}, {"q", "Hello world & more"}}));

  // The same text and language come from memory; another language does not.
  auto again = translate_with_google(web.base_url(), "Hello world & more", "de", cache);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  // Still one request, so the second answer came from the cache.
  EXPECT_EQ(web.requests().size(), 1u);
  // The key is built here from the literal engine name, so a change to the engine part of the
  // route's key would fail this line.
  EXPECT_TRUE(cache.find(translation_cache_key("google", "de", "Hello world & more")).has_value());
  // Only the target differs from the first call, which shows that the language is part of the key.
  ASSERT_TRUE(translate_with_google(web.base_url(), "Hello world & more", "fr", cache).ok());
  EXPECT_EQ(web.requests().size(), 2u);
}

// Covers a failure by status and a failure by shape: the last row answers 200 with valid JSON, so
// it passes the status and decode steps and is refused by parse_google_translation.
TEST(GoogleTranslation, FailuresAreReportedAndNeverCached) {
  struct Case {
    CannedReply reply;
    ErrorKind kind;
    std::string error;
  };
  const Case cases[] = {
      {CannedReply::json(429, "{}"), ErrorKind::TranslationRateLimited,
       "translation service error: Google is rate-limiting translations from this network. It clears on its own "
       "\u2014 wait a few minutes, or set a translation model up in Settings."},
      {CannedReply::json(503, "{}"), ErrorKind::Translation, "translation service error: The translation service is unavailable. Try again."},
      {CannedReply::json(500, "{}"), ErrorKind::Translation, "translation service error: the translation service answered 500"},
      {CannedReply::json(200, "{}"), ErrorKind::Translation, "translation service error: unexpected response shape"},
  };
  for (const Case& c : cases) {
    // Each row gets its own service and cache, so the size of 0 checked at the end speaks for that
    // row alone.
    FakeWebServices web;
    web.answer_translation(c.reply);
    TranslationCache cache;
    auto result = translate_with_google(web.base_url(), "Hello", "de", cache);
    ASSERT_FALSE(result.ok()) << c.reply.status;
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(result.error().message(), c.error);
    EXPECT_EQ(cache.size(), 0u);
  }
}

// A 200 whose body cannot be parsed takes the discarded-value branch. Its message names the full
// URL, unlike the shape error, which names none.
TEST(GoogleTranslation, BodyThatIsNotJsonGivesTheDecodeText) {
  FakeWebServices web;
  web.answer_translation(CannedReply::text(200, "not json"));
  TranslationCache cache;
  auto result = translate_with_google(web.base_url(), "Hello", "de", cache);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Translation);
  EXPECT_EQ(result.error().message(), "translation service error: error decoding response body for url (" +
                                          web.base_url() + "/translate_a/single)");
}

// Each hop count is the number of redirects in the chain. With 10, the service sends the client to
// /hop/1, hops 1 to 9 each send it one further, and /hop/10 translates: ten redirects, eleven
// requests. With 11, the eleventh redirect is the one refused.
TEST(GoogleTranslation, FollowsTenRedirectsAndRefusesAnEleventh) {
  // The service's address answers 307 (the form is sent again) to a chain of
  // hops whose last one translates.
  for (int hops : {10, 11}) {
    FakeWebServices web;
    web.answer_translation(CannedReply::redirect(307, web.base_url() + "/hop/1"));
    // Hops 1 to hops - 1 redirect; the last hop is left out because it gets the translation as its
    // answer.
    for (int i = 1; i < hops; ++i) {
      web.answer("/hop/" + std::to_string(i), CannedReply::redirect(307, web.base_url() + "/hop/" + std::to_string(i + 1)));
    }
    web.answer("/hop/" + std::to_string(hops), testing::translation_reply({"Hallo"}, "en"));
    TranslationCache cache;
    auto result = translate_with_google(web.base_url(), "Hello", "de", cache);
    if (hops == 10) {
      ASSERT_TRUE(result.ok()) << result.error().message();
      EXPECT_EQ(*result, (TranslationResult{"Hallo", "en", "google"}));
      auto requests = web.requests();
      ASSERT_EQ(requests.size(), 11u);
      // A 307 keeps the method and the body, so the last hop must still receive the POST with the
      // whole form.
      EXPECT_EQ(requests.back().method, "POST");
      EXPECT_EQ(requests.back().body, "client=gtx&sl=auto&tl=de&dt=t&q=Hello");
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().kind(), ErrorKind::Translation);
      // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
      // URL after it open.
      EXPECT_EQ(result.error().message().rfind("translation service error: error following redirect for url (", 0), 0u)
          << result.error().message();
      // The same count as in the passing case: the first request and ten followed redirects were
      // sent, and /hop/11 was never asked.
      EXPECT_EQ(web.requests().size(), 11u);
      EXPECT_EQ(cache.size(), 0u);
    }
  }
}

// translation_http_client sets only the agent and the failure kind. The two time-outs are left as
// the HTTP client gives them, so this test catches a change made there.
TEST(GoogleTranslation, TheSharedClientHasTheBrowserAgentAndTheTimeOuts) {
  auto client = translation_http_client();
  ASSERT_TRUE(client.ok());
  EXPECT_EQ((*client)->options().user_agent, kTranslationUserAgent);
  EXPECT_EQ((*client)->options().connect_timeout, std::chrono::seconds(5));
  EXPECT_EQ((*client)->options().total_timeout, std::chrono::seconds(15));
  EXPECT_EQ((*client)->options().failure_kind, ErrorKind::Translation);
}

// Sends through a client of its own, because translate_with_google uses the shared one and a stall
// there would last the full 15 seconds.
TEST(GoogleTranslation, AStalledServiceEndsAtTheTotalTimeOut) {
  // The route's client with a short total time-out, so the stall ends quickly.
  struct Case {
    const char* name;
    CannedReply reply;
  };
  // The rows stall at different stages: before any answer, and after the head and the first bytes
  // of a JSON body. Both must end in an error, so a partial body is never taken for a reply.
  const Case cases[] = {
      {"no answer at all", CannedReply::silent()},
      {"head, then silence", CannedReply::head_then_stall({"[[[\"Hal"})},
  };
  for (const Case& c : cases) {
    FakeWebServices web;
    web.answer_translation(c.reply);
    auto shared = translation_http_client();
    ASSERT_TRUE(shared.ok());
    // Copies the shared client's options, so the agent and failure kind match the real route and
    // the shared client itself keeps its time-out.
    http::WebClientOptions options = (*shared)->options();
    options.total_timeout = std::chrono::milliseconds(300);
    auto client = http::build_web_http_client(options);
    ASSERT_TRUE(client.ok());
    auto url = web_service_url(web.base_url(), kGoogleTranslatePath, ErrorKind::Translation);
    ASSERT_TRUE(url.ok());
    auto response = (*client)->send({*url, google_translation_form("de", "Hello")});
    ASSERT_FALSE(response.ok()) << c.name;
    EXPECT_EQ(response.error().kind(), ErrorKind::Translation) << c.name;
    EXPECT_EQ(response.error().message().find("translation service error: "), 0u) << c.name;
    // Only the prefix and the URL part are pinned, since the wording between them may differ
    // between the two stalls.
    EXPECT_NE(response.error().message().find("for url (" + web.base_url() + "/translate_a/single)"), std::string::npos)
        << c.name << ": " << response.error().message();
  }
}

// No fake service is started, so the request fails before there is any status or body. The
// expected text is the one for sending, not the one for decoding.
TEST(GoogleTranslation, UnreachableServiceIsATransportFailure) {
  TranslationCache cache;
  const std::string base = "http://127.0.0.1:" + std::to_string(testing::unused_local_port());
  auto result = translate_with_google(base, "Hello", "de", cache);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Translation);
  EXPECT_EQ(result.error().message(),
            "translation service error: error sending request for url (" + base + "/translate_a/single)");
}

}  // namespace
}  // namespace stackmere::translation
