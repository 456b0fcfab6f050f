// The translation and read-aloud commands as the page calls them: argument
// checks, the JSON and byte replies, the route choice with the rate-limit
// fall-back to the model, and the system-voice commands of this platform.
// Outside services are fakes on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>

#include "llm/settings.h"
#include "testing/fake_model_server.h"
#include "testing/fake_web_services.h"
#include "testing/test_app.h"
#include "translation/web_service_hosts.h"

namespace stackmere {
namespace {

using testing::CannedReply;
using testing::FakeModelServer;
using testing::FakeWebServices;
using testing::FormFields;
using testing::TestApp;

// Builds a whole event stream in one string: a single chunk carrying all of `content` with
// finish_reason "stop", then the [DONE] marker. The blank line after each data line is what ends
// an event, so both must stay.
std::string sse_answer(const std::string& content) {
  Json piece = {{"choices", Json::array({{{"delta", {{"content", content}}}, {"finish_reason", "stop"}}})}};
  return "data: " + piece.dump() + "\n\ndata: [DONE]\n\n";
}

// Starts from default settings on each call, so nothing carries over from an earlier save. The
// ASSERT inside returns from this helper only; the calling test would run on after a failed write.
void save_settings(TestApp& app, const std::function<void(llm::LlmSettings&)>& change) {
  llm::LlmSettings settings;
  change(settings);
  ASSERT_TRUE(llm::write_llm_settings(app.data_dir(), settings, false).ok());
}

// The full rejection text, prefix included, expected when the web service answers 429 and the
// model can't step in.
const char* const kRateLimitText =
    "translation service error: Google is rate-limiting translations from this network. It clears on its own "
    "\u2014 wait a few minutes, or set a translation model up in Settings.";

TEST(TranslateTextCommand, AnswersTrimmedTextFromTheWebAndThenFromMemory) {
  TestApp app;
  FakeWebServices web;
  // The reply comes in two segments, "Guten " and "Morgen"; the command must join them as they
  // are, keeping the space inside the first.
  web.answer_translation(testing::translation_reply({"Guten ", "Morgen"}, "en"));

  Json first = app.ok("translate_text", {{"text", "   Good morning, trimmed\n"}, {"targetLanguage", "de"}});
  // Comparing the dumped text pins the order of the fields as well as their values.
  EXPECT_EQ(first.dump(), R"({"translatedText":"Guten Morgen","detectedSourceLanguage":"en","engine":"google"})");
  ASSERT_EQ(web.requests().size(), 1u);
  // The text is the last field of the form, and it must have lost its leading spaces and its
  // newline before being sent.
  EXPECT_EQ(testing::decode_form(web.requests()[0].body).back(),
            (std::pair<std::string, std::string>{"q", "Good morning, trimmed"}));

  // This call gives the text already trimmed, yet finds the answer stored by the padded one: the
  // cache is looked up after trimming. The request count staying at 1 proves that the web was not
  // asked again.
  Json again = app.ok("translate_text", {{"text", "Good morning, trimmed"}, {"targetLanguage", "de"}});
  EXPECT_EQ(again, first);
  EXPECT_EQ(web.requests().size(), 1u);
}

TEST(TranslateTextCommand, RejectsBadArgumentsBeforeAnyRequest) {
  TestApp app;
  FakeWebServices web;
  struct Case {
    const char* text;
    const char* language;
    const char* error;
  };
  // The text is trimmed before the check, so blanks alone count as empty. The language code is
  // not: " de" is refused for its space, and "zh_CN" for its underscore.
  const Case cases[] = {
      {" \n\t ", "de", "invalid input: translation text is empty"},
      {"Hello", "zh_CN", "invalid input: invalid target language code"},
      {"Hello", " de", "invalid input: invalid target language code"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app.rejected("translate_text", {{"text", c.text}, {"targetLanguage", c.language}}), c.error);
  }
  // One character over the limit of 5000.
  EXPECT_EQ(app.rejected("translate_text", {{"text", std::string(5001, 'a')}, {"targetLanguage", "de"}}),
            "invalid input: translation text exceeds 5000 characters");
  EXPECT_TRUE(web.requests().empty());
}

TEST(TranslateTextCommand, ChoosesTheRouteAndFallsBackOnlyOnTheRateLimit) {
  struct Case {
    const char* name;
    std::function<void(llm::LlmSettings&)> settings;  // base URL and model are set when `model_ready`
    bool model_ready;
    CannedReply web_reply;
    std::string expected;  // the engine of a success, or the rejection text
    bool succeeds;
  };
  // Returns a change for save_settings. `name` is captured as a pointer, which is fine for the
  // string literals passed below but would dangle for a temporary string.
  auto provider = [](const char* name, bool enabled) {
    return [name, enabled](llm::LlmSettings& s) {
      s.translation_provider = name;
      s.enabled = enabled;
    };
  };
  // Takes only the body out of the canned reply, so that the table can pair it with a status of
  // its own.
  const std::string ok_web = testing::translation_reply({"Hallo"}).pieces[0];
  // The provider name is matched exactly, so "Model" takes the web route. Both 429 and 403 count
  // as rate limiting and hand over to the model, but only while the assistant is enabled; a 503 is
  // reported as it is, even with a usable model. On the model route the engine reported is the
  // chat model's name, "llama3".
  const Case cases[] = {
      {"model provider", provider("model", true), true, CannedReply::json(200, ok_web), "llama3", true},
      {"model provider, assistant off", provider("model", false), true, CannedReply::json(200, ok_web), "google",
       true},
      {"capitalised provider", provider("Model", true), true, CannedReply::json(200, ok_web), "google", true},
      {"rate limited, model usable", provider("google", true), true, CannedReply::json(429, "{}"), "llama3", true},
      {"403, model usable", provider("google", true), true, CannedReply::json(403, "{}"), "llama3", true},
      {"rate limited, assistant off", provider("google", false), true, CannedReply::json(429, "{}"),
       kRateLimitText, false},
      {"unavailable, no fall-back", provider("google", true), true, CannedReply::json(503, "{}"),
       "translation service error: The translation service is unavailable. Try again.", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    TestApp app;
    FakeWebServices web;
    web.answer_translation(c.web_reply);
    FakeModelServer model;
    model.on("/v1/chat/completions", CannedReply::chunked({sse_answer("Hallo")}));
    // The fake model server must be up first, since its address goes into the saved settings. Each
    // round has its own app and servers, so request counts start at zero.
    save_settings(app, [&](llm::LlmSettings& s) {
      if (c.model_ready) {
        s.base_url = model.url("/v1");
        s.chat_model = "llama3";
      }
      c.settings(s);
    });
    // A text of its own per case, so the process-wide cache cannot answer.
    const std::string text = "route case " + std::to_string(round++);
    // Uses `call` rather than `ok` or `rejected`, because the table mixes successes and rejections
    // and the kind of reply is checked below.
    Reply reply = app.call("translate_text", {{"text", text}, {"targetLanguage", "de"}});
    // Only the model provider with a usable endpoint skips the web service.
    EXPECT_EQ(web.requests().size(), std::string(c.name) == "model provider" ? 0u : 1u) << c.name;
    if (c.succeeds) {
      ASSERT_EQ(reply.kind, Reply::Kind::Json) << c.name << ": " << testing::describe(reply);
      EXPECT_EQ(reply.value["engine"], c.expected) << c.name;
      EXPECT_EQ(reply.value["translatedText"], "Hallo") << c.name;
    } else {
      ASSERT_EQ(reply.kind, Reply::Kind::Rejection) << c.name;
      EXPECT_EQ(reply.rejection, c.expected) << c.name;
    }
  }
}

// The model answers with spaces only, which counts as empty. The web fake holds a good
// translation, so a fall-back would show up both as a success and as a recorded request.
TEST(TranslateTextCommand, ModelRouteFailureDoesNotFallBackToTheWeb) {
  TestApp app;
  FakeWebServices web;
  web.answer_translation(testing::translation_reply({"Hallo"}));
  FakeModelServer model;
  model.on("/v1/chat/completions", CannedReply::chunked({sse_answer("   ")}));
  save_settings(app, [&](llm::LlmSettings& s) {
    s.enabled = true;
    s.translation_provider = "model";
    s.base_url = model.url("/v1");
    s.chat_model = "llama3";
  });
  EXPECT_EQ(app.rejected("translate_text", {{"text", "model failure case"}, {"targetLanguage", "de"}}),
            "translation service error: the model returned an empty answer");
  EXPECT_TRUE(web.requests().empty());
}

TEST(SynthesizeSpeechCommand, AnswersTheAudioBytesOfTheWebService) {
  TestApp app;
  FakeWebServices web;
  // The length is given because the bytes include a NUL: without it the string would stop after
  // "ID3". Together with the 0xFF byte this shows that the audio passes through as raw bytes, not
  // as text.
  const std::string audio("ID3\x00\x01\xFFmp3", 9);
  web.answer_speech(CannedReply::text(200, audio, "audio/mpeg"));

  // Ten Cyrillic letters (20 bytes): textlen counts characters.
  const std::string word = "Здравствуй";
  std::vector<uint8_t> bytes = app.bytes("synthesize_speech", {{"text", "  " + word + " \n"}, {"language", "ru"}});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), audio);

  auto requests = web.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/translate_tts");
  EXPECT_EQ(requests[0].header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Stackmere/0.1 read-aloud");
  EXPECT_EQ(testing::decode_form(requests[0].query), (FormFields{{"ie", "UTF-8"},
                                                                 {"client", "tw-ob"},
                                                                 {"tl", "ru"},
                                                                 {"total", "1"},
                                                                 {"idx", "0"},
                                                                 {"textlen", "10"},
                                                                 {"q", word}}));
  // Checked on the raw query, since decoding would hide how the text was escaped: each UTF-8 byte
  // becomes a percent sign and two capital hex digits, so the first letter is %D0%97.
  EXPECT_EQ(requests[0].query.substr(requests[0].query.find("&q=")), "&q=%D0%97%D0%B4%D1%80%D0%B0%D0%B2%D1%81%D1%82%D0%B2%D1%83%D0%B9");
}

TEST(SynthesizeSpeechCommand, RejectsBadArgumentsAndFailedReplies) {
  TestApp app;
  FakeWebServices web;
  struct Case {
    const char* name;
    std::string text;
    const char* language;
    CannedReply reply;
    std::string error;
  };
  // Status errors quote the full request URL, so the expected text is built from the fake's own
  // base address. The textlen of 2 is the length of "Hi".
  const std::string url_of_hi = web.base_url() + "/translate_tts?ie=UTF-8&client=tw-ob&tl=en&total=1&idx=0&textlen=2&q=Hi";
  // The argument cases have a 200 reply waiting, so a check that let them through would not end in
  // the expected error. The last case sends 64 KiB pieces without end: 256 of them make 16 MiB,
  // and the command must give up past that instead of reading on.
  const Case cases[] = {
      {"spaces only", "    ", "en", CannedReply::text(200, "x"), "invalid input: speech text is empty"},
      {"201 characters", std::string(201, 'a'), "en", CannedReply::text(200, "x"),
       "invalid input: speech text exceeds 200 characters"},
      {"underscore", "Hi", "en_US", CannedReply::text(200, "x"), "invalid input: invalid language code"},
      {"one letter", "Hi", "e", CannedReply::text(200, "x"), "invalid input: invalid language code"},
      {"404", "Hi", "en", CannedReply::text(404, "no"),
       "speech service error: HTTP status client error (404 Not Found) for url (" + url_of_hi + ")"},
      {"503", "Hi", "en", CannedReply::text(503, "busy"),
       "speech service error: HTTP status server error (503 Service Unavailable) for url (" + url_of_hi + ")"},
      {"empty body", "Hi", "en", CannedReply::text(200, "", "audio/mpeg"), "speech service error: empty audio response"},
      {"audio without end", "Hi", "en", CannedReply::endless(200, {std::string(64 * 1024, '\xFF')}, "audio/mpeg"),
       "speech service error: the reply is larger than 16 MiB"},
  };
  // One server serves the whole table, because `url_of_hi` holds its address; only its canned
  // reply changes per case.
  for (const Case& c : cases) {
    web.answer_speech(c.reply);
    EXPECT_EQ(app.rejected("synthesize_speech", {{"text", c.text}, {"language", c.language}}), c.error) << c.name;
  }
}

TEST(SynthesizeSpeechCommand, TwoHundredCharactersPassWhateverTheirBytes) {
  TestApp app;
  FakeWebServices web;
  web.answer_speech(CannedReply::text(200, "mp3", "audio/mpeg"));
  std::string text;
  // Each round adds one character of two bytes, so a limit counted in bytes would refuse this
  // text. It is also the longest accepted length, as 201 characters are rejected above.
  for (int i = 0; i < 200; ++i) text += "\xC3\xA9";  // 400 bytes
  // The hyphen in "zh-CN" is accepted, unlike the underscore in "en_US". The 3 bytes are the "mp3"
  // body.
  EXPECT_EQ(app.bytes("synthesize_speech", {{"text", text}, {"language", "zh-CN"}}).size(), 3u);
}

TEST(SynthesizeSpeechCommand, PlainHttpBaseAwayFromThisMachineIsRefusedBeforeSending) {
  TestApp app;
  FakeWebServices web;
  // Copies the hosts in force and changes just the read-aloud base. The override lasts as long as
  // `remote` lives, so it must be declared before the call. The fakes are plain http as well, but
  // on loopback, which the rule allows.
  translation::WebServiceHosts hosts = translation::current_web_service_hosts();
  hosts.read_aloud_base_url = "http://speech.example.org";
  translation::ScopedWebServiceHosts remote(hosts);
  EXPECT_EQ(app.rejected("synthesize_speech", {{"text", "Hi"}, {"language", "en"}}),
            "speech service error: invalid service URL: plain http is allowed only for a loopback host; use https");
  EXPECT_TRUE(web.requests().empty());
}

// Listing succeeds with an empty array, while synthesis is refused even though all its arguments
// are present and of the declared types.
TEST(SystemVoiceCommands, NoVoicesAndNoSystemSynthesisOnThisPlatform) {
  TestApp app;
  EXPECT_EQ(app.ok("list_system_voices"), Json::array());
  EXPECT_EQ(app.rejected("synthesize_system_speech", {{"text", "Hello"}, {"voice", "any"}, {"rate", 1.0}}),
            "speech service error: system speech is available on macOS only");
}

}  // namespace
}  // namespace stackmere
