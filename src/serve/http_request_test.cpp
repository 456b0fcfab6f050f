/*
 * Runs the head parser on literal strings, with no socket involved. One test walks a table of
 * accepted, unfinished and refused heads and compares status and body length; the other reads one
 * request through its accessors, then tries the keep-alive rule on both HTTP versions.
 */
#include "serve/http_request.h"

#include <gtest/gtest.h>

namespace stackmere::serve {
namespace {

TEST(ParseRequestHead, FramesHeadsAndRefusesWhatItCannotFrame) {
  struct Case { std::string input; HeadStatus status; size_t content_length; };
  // A complete head doesn't wait for its body: the second case announces 12 bytes but only 7
  // follow.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", HeadStatus::Complete, 0},
      {"POST /ipc/x HTTP/1.1\r\nContent-Length: 12\r\n\r\n{\"a\":1}", HeadStatus::Complete, 12},
      {"POST /ipc/x HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\n", HeadStatus::Complete, 2},
      {"GET / HTTP/1.1\r\nHost: x", HeadStatus::Incomplete, 0},
      {"GET / HTTP/1.1\r\n\r", HeadStatus::Incomplete, 0},
      {"GET /\r\n\r\n", HeadStatus::Malformed, 0},
      {"GET  / HTTP/1.1\r\n\r\n", HeadStatus::Malformed, 0},
      {"GET / HTTP/2.0\r\n\r\n", HeadStatus::Malformed, 0},
      {"GET relative HTTP/1.1\r\n\r\n", HeadStatus::Malformed, 0},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", HeadStatus::Malformed, 0},
      {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", HeadStatus::Malformed, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", HeadStatus::Malformed, 0},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadStatus::Malformed, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", HeadStatus::Malformed, 0},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadStatus::Unsupported, 0},
      {"GET / HTTP/1.1\r\nX: " + std::string(200, 'a') + "\r\n\r\n", HeadStatus::TooLarge, 0},
      {"GET / HTTP/1.1\r\nX: " + std::string(200, 'a'), HeadStatus::TooLarge, 0},
  };
  for (const auto& c : cases) {
    // The limit of 128 leaves room for every case but the two with 200 letters. One of those has
    // its blank line and one doesn't, so both size checks are reached.
    HeadParse parse = parse_request_head(c.input, 128);
    EXPECT_EQ(parse.status, c.status) << c.input;
    if (c.status == HeadStatus::Complete) {
      EXPECT_EQ(parse.content_length, c.content_length) << c.input;
    }
  }
}

TEST(ParseRequestHead, ExposesTargetPartsHeadersAndKeepAlive) {
  std::string input =
      "GET /asset/%2Fa%20b?x=1&token=ab%2Bc HTTP/1.1\r\nHOST:  localhost:9 \r\nConnection: keep-alive, Close\r\n\r\nrest";
  HeadParse parse = parse_request_head(input, 4096);
  ASSERT_EQ(parse.status, HeadStatus::Complete);
  // The four bytes of "rest" lie behind the blank line and must not count as head.
  EXPECT_EQ(parse.head_size, input.size() - 4);
  const HttpRequest& request = parse.request;
  EXPECT_EQ(request.method, "GET");
  // The path stays encoded while query values are decoded, so "%2F" can still be told from a real
  // slash.
  EXPECT_EQ(request.path(), "/asset/%2Fa%20b");
  EXPECT_EQ(request.query_param("token"), "ab+c");
  EXPECT_EQ(request.query_param("x"), "1");
  EXPECT_EQ(request.query_param("missing"), std::nullopt);
  ASSERT_NE(request.header("host"), nullptr);
  EXPECT_EQ(*request.header("host"), "localhost:9");
  // "Close" is the second list item and capitalised, so this covers the list walk, the case
  // folding and its precedence over "keep-alive".
  EXPECT_FALSE(request.keep_alive());

  struct Case { const char* head; bool keep_alive; };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_request_head(c.head, 4096).request.keep_alive(), c.keep_alive) << c.head;
  }
}

}  // namespace
}  // namespace stackmere::serve
