// The full-text query builder as a pure function: splitting, quoting, and
// the words it leaves out.
#include "repo/match_query.h"

#include <gtest/gtest.h>

namespace stackmere::repo {
namespace {

TEST(BuildMatchQuery, QuotedPrefixTermsJoinedWithAnd) {
  struct Case {
    const char* query;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {" \t\u3000\u00a0 ", std::nullopt},
      {"\"\" \"", std::nullopt},
      {"& \u2014 ... \"!\"", std::nullopt},  // no letter or digit anywhere
      {"light", "\"light\"*"},
      {"  light\u2003wave\n", "\"light\"* AND \"wave\"*"},
      {"say \"hi\" & bye", "\"say\"* AND \"hi\"* AND \"bye\"*"},
      {"rock & roll \u2014 1969", "\"rock\"* AND \"roll\"* AND \"1969\"*"},
      {"wo\"rd", "\"word\"*"},
      {"self-made NEAR(a b) OR", "\"self-made\"* AND \"NEAR(a\"* AND \"b)\"* AND \"OR\"*"},
      {"\u00e9t\u00e9 \u2167 \u00bd", "\"\u00e9t\u00e9\"* AND \"\u2167\"* AND \"\u00bd\"*"},  // letters, Nl, No
  };
  for (const Case& c : cases) EXPECT_EQ(build_match_query(c.query), c.match) << c.query;
}

}  // namespace
}  // namespace stackmere::repo
