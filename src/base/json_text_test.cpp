// JSON written straight as text must read byte for byte as the document's
// dump: the page, the bridge and the tests cannot tell which way a reply was
// made.
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace stackmere {
namespace {

// Makes each value twice, once through JsonTextWriter and once as a Json document given to
// dump_json, and compares the two strings exactly. The string tests go through this helper, which
// starts an empty buffer and a new writer for each text, so no comma state passes from one case to
// the next. The last test keeps one writer for a whole nested document, so the placing of commas
// is checked as well.
std::string written_string(const std::string& text) {
  std::string out;
  JsonTextWriter(out).string(text);
  return out;
}

TEST(JsonTextWriter, StringsAsTheDocumentWritesThem) {
  // The text with a NUL inside gives its length, 12, because a std::string made from the bare
  // literal would end after "nul ".
  const std::vector<std::string> cases = {
      "",
      "plain words",
      "quote \" backslash \\ slash /",
      "tab\tnewline\ncarriage\rfeed\fback\b",
      std::string("nul \0 inside", 12),
      "\x01\x1f\x7f controls and delete",
      "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x93\x9a",  // two, three and four bytes
      "\xef\xbb\xbf byte-order mark and \xef\xbf\xbd replacement",
      "lone continuation \x80 here",
      "truncated \xe2\x82",
      "truncated at the end \xe2\x82",
      "\xc3",
      "overlong \xc0\xaf and \xe0\x80\xaf",
      "surrogate \xed\xa0\x80 half",
      "above the range \xf4\x90\x80\x80",
      "\xf5\x80\x80\x80 and \xff\xfe",
      "mixed \xe2\x82 \"broken\" \xc3\xa9\n",
  };
  for (const std::string& text : cases) EXPECT_EQ(written_string(text), dump_json(Json(text))) << text;
}

TEST(JsonTextWriter, RandomBytesAsTheDocumentWritesThem) {
  // Short strings drawn mostly from the bytes where UTF-8 goes wrong.
  std::mt19937 rng(7);
  // The explicit length 6 must match the first literal. With the 12 bytes after it the alphabet
  // has 18, two thirds of them at 0x80 or above.
  const std::string alphabet = std::string("a\"\\\n\x01\x7f", 6) + "\x80\xbf\xc0\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // Lengths run from 0 to 8, which covers the empty string and leaves room for two four-byte
    // sequences in a row.
    const int length = static_cast<int>(rng() % 9);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    ASSERT_EQ(written_string(text), dump_json(Json(text))) << round;
  }
}

TEST(JsonTextWriter, NumbersAndShapesAsTheDocumentWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> numbers = {0.0,   -0.0,    1.0,     -3.25,  0.1,   1e21, 1e-300, 123456789.125,
                                       5e-324, 1.7976931348623157e308, inf,   -inf, std::nan("")};
  std::string out;
  JsonTextWriter writer(out);
  Json expected = Json::array();
  writer.begin_array();
  for (double n : numbers) {
    writer.number(n);
    // The null is put in by hand, so what is expected of a non-finite number does not depend on
    // how the document would dump it.
    expected.push_back(std::isfinite(n) ? Json(n) : Json(nullptr));
  }
  writer.begin_object();
  writer.key("min");
  writer.integer(std::numeric_limits<int64_t>::min());
  writer.key("max");
  writer.integer(std::numeric_limits<int64_t>::max());
  writer.key("yes");
  writer.boolean(true);
  writer.key("no");
  writer.boolean(false);
  writer.key("none");
  writer.null();
  writer.key("empty");
  // An empty container tests the writer's first-value state: after the end the enclosing object
  // must count as begun, or the comma before "inner" would be lost.
  writer.begin_array();
  writer.end_array();
  writer.key("inner");
  writer.begin_object();
  writer.end_object();
  writer.end_object();
  writer.end_array();
  // The members stand in the order the writer wrote them, since the texts are compared and not the
  // values.
  expected.push_back(Json{{"min", std::numeric_limits<int64_t>::min()},
                          {"max", std::numeric_limits<int64_t>::max()},
                          {"yes", true},
                          {"no", false},
                          {"none", nullptr},
                          {"empty", Json::array()},
                          {"inner", Json::object()}});
  EXPECT_EQ(out, dump_json(expected));
}

}  // namespace
}  // namespace stackmere
