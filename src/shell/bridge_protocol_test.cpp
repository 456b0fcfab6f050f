// The bridge's wire format: who may call, how messages are read, and the
// exact envelope text the page's client unpacks.
#include "shell/bridge_protocol.h"

#include <gtest/gtest.h>

namespace stackmere::shell {
namespace {

// Pins the wire format down as literal text, so a change of key order, spacing or error prefix
// fails here. Message texts go through parse_bridge_message, while replies made by the Reply
// factories go through reply_envelope and are compared with whole strings. The tests share no
// state and may run in any order.
TEST(BridgeOrigin, AcceptsOnlyTheAppOrigin) {
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"stackmere://app", true},
      {"stackmere://app/", true},
      {"stackmere://app/index.html", true},
      {"stackmere://app/notebook/abc?view=map", true},
      {"stackmere://app.evil/", false},
      {"stackmere://apple/", false},
      {"stackmere://other/", false},
      {"https://app/", false},
      {"asset://localhost/%2Fetc%2Fpasswd", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_app_origin_uri(c.uri), c.allowed) << c.uri;
}

TEST(BridgeMessage, ReadsCommandAndArguments) {
  std::string error;
  auto message = parse_bridge_message(R"({"cmd":"list_cards","args":{"notebookId":"n1"}})", error);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->cmd, "list_cards");
  EXPECT_EQ(message->args, R"({"notebookId":"n1"})");
  // Compared as documents here, while the check above compares the exact text.
  EXPECT_EQ(message->args_object(), Json::parse(R"({"notebookId":"n1"})"));

  for (const char* no_args : {R"({"cmd":"health_check"})", R"({"cmd":"health_check","args":null})"}) {
    message = parse_bridge_message(no_args, error);
    ASSERT_TRUE(message) << no_args;
    EXPECT_EQ(message->args, "{}") << no_args;
  }

  // The arguments are passed on as the text sent (an image's bytes stay the
  // page's array of numbers for the argument reader); the members are found
  // whatever the spacing, order, escapes or nesting around them, and a
  // repeated member's last value counts, as when parsing.
  struct Case { const char* text; const char* cmd; const char* args; };
  // The second row sets several traps at once: quoted text that looks like an args member, an
  // escape in the command name, a nested "cmd", and closing brackets inside strings. The last row
  // has number and boolean members that must be stepped over to reach args.
  const Case cases[] = {
      {R"( { "args" : { "png" : [1, 2,3] } , "cmd" : "save_excerpt_image" } )", "save_excerpt_image",
       R"({ "png" : [1, 2,3] })"},
      {R"({"x":"\"args\":{}","cmd":"a\u0062","y":[{"cmd":"no"},"]}"],"args":{"t":"}\\\""}})", "ab", R"({"t":"}\\\""})"},
      {R"({"cmd":"first","args":{"a":1},"cmd":"second","args":{"b":[]}})", "second", R"({"b":[]})"},
      {R"({"cmd":"c","n":-1.5e3,"t":true,"args":{}})", "c", "{}"},
  };
  for (const Case& c : cases) {
    message = parse_bridge_message(c.text, error);
    ASSERT_TRUE(message) << c.text << ": " << error;
    EXPECT_EQ(message->cmd, c.cmd) << c.text;
    EXPECT_EQ(message->args, c.args) << c.text;
  }
}

TEST(BridgeMessage, RejectsMalformedMessagesWithAText) {
  // The last two have a good command and fail on args alone; the string "{}" is refused although
  // its content reads like an object.
  for (const char* bad : {"", "not json", "[1,2]", R"("health_check")", R"({"args":{}})", R"({"cmd":7})",
                          R"({"cmd":"x","args":[1]})", R"({"cmd":"x","args":"{}"})"}) {
    // Declared inside the loop, so the text of an earlier case cannot satisfy the prefix check of
    // a later one.
    std::string error;
    EXPECT_FALSE(parse_bridge_message(bad, error)) << bad;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind("invalid bridge message: ", 0), 0u) << bad << " -> " << error;
  }
}

TEST(BridgeEnvelope, HasTheExactShapeOfEachReplyKind) {
  struct Case {
    Reply reply;
    const char* envelope;
  };
  Json record = Json::object();
  // "b" goes in before "a" on purpose: a document that sorted its keys would print them the other
  // way round and fail the first case.
  record["b"] = 1;
  record["a"] = "x";  // declaration order is kept
  Case cases[] = {
      {Reply::json(record), R"({"seq":0,"ok":true,"value":{"b":1,"a":"x"}})"},
      {Reply::json(nullptr), R"({"seq":0,"ok":true,"value":null})"},
      {Reply::json("ok (schema v22)"), R"x({"seq":0,"ok":true,"value":"ok (schema v22)"})x"},
      {Reply::json_text(R"([{"b":1,"a":"x"}])"), R"({"seq":0,"ok":true,"value":[{"b":1,"a":"x"}]})"},
      {Reply::raw({'M', 'a', 'n'}), R"({"seq":0,"ok":true,"bytes":"TWFu"})"},
      {Reply::reject("not found: card \"x\"\n"), R"({"seq":0,"ok":false,"error":"not found: card \"x\"\n"})"},
  };
  for (Case& c : cases) EXPECT_EQ(reply_envelope(c.reply), c.envelope);

  Reply with_seq = Reply::json(true);
  // The cases above expect 0, so a nonzero number is set by hand to show that the envelope carries
  // the reply's own.
  with_seq.event_seq = 42;
  EXPECT_EQ(reply_envelope(with_seq), R"({"seq":42,"ok":true,"value":true})");
}

TEST(BridgeEnvelope, ReplacesInvalidUtf8InsteadOfFailing) {
  // The byte 0xff never occurs in UTF-8 and must come out as U+FFFD, the bytes EF BF BD. The
  // literal is split because 'b' is a hex digit and would be read as part of the escape.
  std::string envelope = value_envelope(1, Json(std::string("a\xff" "b")));
  EXPECT_EQ(envelope, "{\"seq\":1,\"ok\":true,\"value\":\"a\xEF\xBF\xBD" "b\"}");
}

TEST(Base64, MatchesTheStandardAlphabetWithPadding) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // The lengths cover no, one and two leftover bytes. In the last row ff fe 00 gives "//4A", which
  // reaches the alphabet's final character, and the lone 3e gives "Pg==".
  const Case cases[] = {
      {{}, ""},
      {{'f'}, "Zg=="},
      {{'f', 'o'}, "Zm8="},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
      {{0xff, 0xfe, 0x00, 0x3e}, "//4APg=="},
  };
  for (const Case& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.text);
}

}  // namespace
}  // namespace stackmere::shell
