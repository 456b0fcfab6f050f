// The full-text query builder as a pure function: splitting, quoting, and
// the words it leaves out.
#include "repo/match_query.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/sqlite.h"

namespace stackmere::repo {
namespace {

TEST(BuildMatchQuery, QuotedPrefixTermsJoinedWithAnd) {
  struct Case {
    std::string_view query;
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
      {std::string_view("a\0b \0", 5), "\"ab\"*"},  // NUL bytes go, like quotes
      {"light wave Light LIGHT wave \"light\"", "\"light\"* AND \"wave\"*"},  // a word once
      {"\u00c9t\u00e9 \u00e9t\u00c9 ete", "\"\u00c9t\u00e9\"* AND \"ete\"*"},
  };
  for (const Case& c : cases) EXPECT_EQ(build_match_query(c.query), c.match) << c.query;
}

// FTS5 must accept whatever is built, however odd the typed text: a refused
// MATCH text fails the whole search.
TEST(BuildMatchQuery, Fts5AcceptsWhatIsBuilt) {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn->exec("CREATE VIRTUAL TABLE t USING fts5(content, tokenize = 'unicode61');"
                         "INSERT INTO t VALUES ('ab cd')")
                  .ok());
  const std::string_view queries[] = {
      std::string_view("\x04\0\0" "2", 4),  // a NUL ended the query inside its quotes
      std::string_view("a\0b", 3),
      "NEAR(a b) OR \"c\" AND ^d -e:f *",
  };
  for (std::string_view query : queries) {
    const auto match = build_match_query(query);
    ASSERT_TRUE(match.has_value());
    auto stmt = conn->prepare("SELECT count(*) FROM t WHERE t MATCH ?1");
    ASSERT_TRUE(stmt.ok());
    stmt->bind(1, *match);
    auto row = stmt->step();
    EXPECT_TRUE(row.ok()) << *match << ": " << row.error().message();
  }
}

}  // namespace
}  // namespace stackmere::repo
