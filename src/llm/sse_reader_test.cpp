// The event-stream reader: characters split across pieces, invalid bytes,
// and which lines yield data payloads.
#include "llm/sse_reader.h"

#include <gtest/gtest.h>

namespace stackmere::llm {
namespace {

// The way the bytes are cut into pieces must not change the text, so each case joins the output of
// all pieces and of `finish()`.
TEST(SseUtf8Decoder, PiecesDecodeAsOneStream) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;  // all decoded text, finish() included
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // One mark stands for the longest valid prefix: E2 82 before "A" gives one. ED allows a second
  // byte only up to 9F, so ED A0 80 fails at once and its three bytes give three marks. "\xFF" and
  // "b" are separate literals because the escape would otherwise take in the b.
  const Case cases[] = {
      {"ascii", {"ab", "c"}, "abc"},
      {"two-byte character split", {"caf\xC3", "\xA9!"}, "caf\xC3\xA9!"},
      {"four-byte character in three pieces", {"\xF0\x9F", "\x98", "\x80"}, "\xF0\x9F\x98\x80"},
      {"byte that starts nothing", {"a\xFF" "b"}, "a" + fffd + "b"},
      {"broken sequence keeps the next byte", {"\xE2\x82", "A"}, fffd + "A"},
      {"surrogate half", {"\xED\xA0\x80"}, fffd + fffd + fffd},
      {"above U+10FFFF", {"\xF4\x90\x80\x80"}, fffd + fffd + fffd + fffd},
      {"unfinished at the end", {"ok\xE2\x82"}, "ok" + fffd},
  };
  for (const Case& c : cases) {
    // A new decoder for each case, since one keeps unfinished bytes between calls.
    Utf8StreamDecoder decoder;
    std::string out;
    for (const std::string& piece : c.pieces) out += decoder.decode(piece);
    out += decoder.finish();
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(SseUtf8Decoder, HoldsBackOnlyAnUnfinishedCharacter) {
  Utf8StreamDecoder decoder;
  // E2 82 is a valid start of a three-byte character, so it is held without a mark; AC completes
  // it in the next call.
  EXPECT_EQ(decoder.decode("x\xE2\x82"), "x");
  EXPECT_EQ(decoder.decode("\xAC"), "\xE2\x82\xAC");
  EXPECT_EQ(decoder.finish(), "");
}

// `left` matters as much as the payloads: the caller appends the next piece to it, so "data: par"
// must stay untouched until its line break arrives.
TEST(SseDataLines, SplitsCompleteLinesAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string buffer;
    std::vector<std::string> payloads;
    std::string left;
  };
  // Lines are trimmed before the prefix is compared, so leading blanks and a carriage return do no
  // harm, while "DATA:" and "Data:" do not match.
  const Case cases[] = {
      {"two events", "data: a\n\ndata:b\r\n", {"a", "b"}, ""},
      {"unfinished last line stays", "data: a\ndata: par", {"a"}, "data: par"},
      {"no line break yet", "data: {\"x\"", {}, "data: {\"x\""},
      {"capital prefix is not a data line", "DATA: x\nData: y\n", {}, ""},
      {"comments, names and ids are skipped", ": ping\nevent: delta\nid: 7\nretry: 10\n", {}, ""},
      {"empty payload is skipped", "data:   \r\ndata:\n", {}, ""},
      {"blanks around the line and the payload", "  data:  [DONE]  \r\n", {"[DONE]"}, ""},
      {"done without a blank", "data:[DONE]\n", {"[DONE]"}, ""},
  };
  for (const Case& c : cases) {
    // The splitter removes the lines it has read from its argument, so it works on a copy of the
    // constant case.
    std::string buffer = c.buffer;
    EXPECT_EQ(split_sse_data_lines(buffer), c.payloads) << c.name;
    EXPECT_EQ(buffer, c.left) << c.name;
  }
}

}  // namespace
}  // namespace stackmere::llm
