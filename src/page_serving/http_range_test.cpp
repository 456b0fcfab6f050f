/*
 * Runs a table of Range headers through the parser and checks which of three answers each one
 * gets: a byte range, the whole file, or a 416. The two answers without a range differ only in the
 * unsatisfiable flag, so that flag is checked for each case.
 */
#include "page_serving/http_range.h"

#include <gtest/gtest.h>

namespace stackmere {
namespace {

TEST(ParseRange, ReadsOneRangeAndTellsWholeFileFrom416) {
  enum Outcome { Range, Whole, Unsatisfiable };
  // start and end are compared only for the Range outcome and are filler zeros elsewhere. The two
  // empty-file rows differ on purpose: "bytes=0-" is unsatisfiable, while "bytes=-10" falls back
  // to the whole file.
  struct Case { const char* header; uint64_t size; Outcome outcome; uint64_t start; uint64_t end; };
  const Case cases[] = {
      {"bytes=0-99", 1000, Range, 0, 99},
      {"bytes=100-", 1000, Range, 100, 999},
      {"bytes=-100", 1000, Range, 900, 999},
      {"bytes=990-2000", 1000, Range, 990, 999},
      {"bytes=999-999", 1000, Range, 999, 999},
      {"Bytes = 5-9", 1000, Range, 5, 9},
      {"bytes=-5000", 1000, Range, 0, 999},
      {"bytes=-1000", 1000, Range, 0, 999},
      {"bytes=1000-", 1000, Unsatisfiable, 0, 0},
      {"bytes=1000-1005", 1000, Unsatisfiable, 0, 0},
      {"bytes=0-", 0, Unsatisfiable, 0, 0},
      {"bytes=-0", 1000, Unsatisfiable, 0, 0},
      {"bytes=-10", 0, Whole, 0, 0},
      {"", 1000, Whole, 0, 0},
      {"bytes=", 1000, Whole, 0, 0},
      {"bytes=-", 1000, Whole, 0, 0},
      {"bytes=9-5", 1000, Whole, 0, 0},
      {"bytes=0-1,5-6", 1000, Whole, 0, 0},
      {"items=0-9", 1000, Whole, 0, 0},
      {"bytes 0-9", 1000, Whole, 0, 0},
      {"bytes=a-9", 1000, Whole, 0, 0},
      {"bytes=+1-9", 1000, Whole, 0, 0},
      {"bytes=0-99999999999999999999999", 1000, Whole, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting from true proves that the parser clears the flag itself instead of leaving the
    // caller's value in place.
    bool unsatisfiable = true;
    auto range = parse_range(c.header, c.size, unsatisfiable);
    switch (c.outcome) {
      case Range:
        ASSERT_TRUE(range.has_value()) << c.header;
        EXPECT_EQ(range->start, c.start) << c.header;
        EXPECT_EQ(range->end, c.end) << c.header;
        EXPECT_FALSE(unsatisfiable) << c.header;
        break;
      case Whole:
        EXPECT_FALSE(range.has_value()) << c.header;
        EXPECT_FALSE(unsatisfiable) << c.header;
        break;
      case Unsatisfiable:
        EXPECT_FALSE(range.has_value()) << c.header;
        EXPECT_TRUE(unsatisfiable) << c.header;
        break;
    }
  }
}

}  // namespace
}  // namespace stackmere
