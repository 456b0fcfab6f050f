// The one-pass snippet: on texts FTS5 can still snippet quickly it chooses
// and marks the same window as FTS5's snippet(), and on a long text with a
// hit at every token it finishes with the window FTS5 would show.
#include "repo/long_text_snippet.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.h"
#include "repo/match_query.h"

namespace stackmere::repo {
namespace {

constexpr SnippetMarkers kMarkers{"[mark]", "[/mark]", "\u2026"};

// FTS5's own snippet of `columns` (a table of that many columns) for `query`.
std::string fts5_snippet(const std::vector<std::string>& columns, const std::string& query, int window) {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(conn.ok());
  std::string names;
  std::string marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", c" : "c") + std::to_string(i);
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  EXPECT_TRUE(conn->exec("CREATE VIRTUAL TABLE f USING fts5(" + names + ")").ok());
  auto insert = conn->prepare("INSERT INTO f VALUES (" + marks + ")");
  for (size_t i = 0; i < columns.size(); ++i) insert->bind(static_cast<int>(i + 1), columns[i]);
  EXPECT_TRUE(insert->run().ok());
  auto select = conn->prepare("SELECT snippet(f, -1, '[mark]', '[/mark]', '\u2026', " + std::to_string(window) +
                              ") FROM f WHERE f MATCH ?1");
  select->bind(1, *build_match_query(query));
  auto row = select->step();
  if (!row.ok() || !*row) return "(no match)";
  return select->get_text(0);
}

std::string ours(const std::vector<std::string>& columns, const std::string& query, int window) {
  std::vector<std::string_view> views(columns.begin(), columns.end());
  return long_text_snippet(views, query, kMarkers, static_cast<size_t>(window));
}

TEST(LongTextSnippet, ChoosesAndMarksTheWindowFts5Shows) {
  std::string counted;
  for (int i = 1; i <= 40; ++i) counted += "w" + std::to_string(i) + (i % 7 ? " " : ". ");
  struct Case {
    std::vector<std::string> columns;
    std::string query;
    int window;
  };
  const Case cases[] = {
      {{"Wave theory"}, "theory", 12},
      {{counted}, "w20", 12},                                  // cut at both ends, centred
      {{counted}, "w2", 12},                                   // prefix of several tokens
      {{counted}, "w39", 12},                                  // near the end: the window ends with the text
      {{counted}, "w1 w3", 12},                                // both words near the start
      {{counted}, "w5 w30", 12},                               // far apart: the first window with a hit
      {{"", "Light travels in waves", "a note about light"}, "light", 12},  // the first column with the hit
      {{"Café crème", "the CAFE opens", ""}, "cafe", 12},      // folded case and diacritics
      {{"one-two three", "", ""}, "one-two", 12},              // a word read as a phrase of tokens
      {{"(Parenthesised) words, with  odd   spacing!"}, "words", 14},
      {{"Übermäßig naïve façade über alles"}, "uber", 14},
      {{"長い文章 日本語 テキスト", "", "مرحبا بالعالم يا صديقي"}, "مرحبا", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ours(c.columns, c.query, c.window), fts5_snippet(c.columns, c.query, c.window))
        << c.query << " in " << c.columns[0];
  }
}

// Texts of a few words, mixed punctuation and sentence ends, made from a
// fixed seed: the choices FTS5 makes among many hits and sentences.
TEST(LongTextSnippet, AgreesWithFts5OnGeneratedRows) {
  const std::vector<std::string> words = {"alpha", "Beta", "gamma", "delta", "alphabet", "é", "ÉPÉE", "x-ray", "42"};
  const std::vector<std::string> gaps = {" ", " ", " ", ", ", ". ", ": ", " -- ", "\n", "."};
  uint32_t seed = 12345;
  auto next = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<size_t>((seed >> 16) % n);
  };
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> columns(1 + next(3));
    for (std::string& column : columns) {
      const size_t count = next(40);
      for (size_t i = 0; i < count; ++i) column += words[next(words.size())] + gaps[next(gaps.size())];
    }
    std::string query = words[next(words.size())];
    if (next(2)) query += " " + words[next(words.size())].substr(0, 3);
    const int window = 3 + static_cast<int>(next(14));
    const std::string expected = fts5_snippet(columns, query, window);
    if (expected == "(no match)") continue;
    ++compared;
    EXPECT_EQ(ours(columns, query, window), expected) << "round " << round << ": " << query;
  }
  EXPECT_GT(compared, 100);  // the seed makes rows that match, not only misses
}

TEST(LongTextSnippet, FinishesOnAMegabyteWithAHitAtEveryToken) {
  std::string note;
  for (int i = 0; i < 200'000; ++i) note += "word ";
  const std::string snippet = ours({"", "an excerpt", note}, "word", 12);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += (i ? " " : "") + std::string("[mark]word[/mark]");
  EXPECT_EQ(snippet, expected + "\u2026");
}

TEST(LongTextSnippet, NoHitShowsTheStartOfTheFirstColumn) {
  EXPECT_EQ(ours({"alpha beta gamma", "delta"}, "zeta", 2), "alpha beta\u2026");
  EXPECT_EQ(ours({"", "alpha"}, "zeta", 2), "");
  EXPECT_EQ(ours({"-- !"}, "zeta", 2), "-- !");
}

}  // namespace
}  // namespace stackmere::repo
