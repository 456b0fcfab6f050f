// Card search and excerpt images through the dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/cards_test_fixture.h"

namespace stackmere {
namespace {

using namespace cards_test;
namespace fs = std::filesystem;

// Title, excerpt and note are Json, not strings, so that a test can pass nullptr and send a JSON
// null for a column it wants left empty.
std::string make_text_card(TestApp& app, const std::string& nb, const Json& title, const Json& excerpt,
                           const Json& note) {
  Json card = app.ok("create_excerpt", {{"notebookId", nb},
                                        {"displayTitle", title},
                                        {"excerptText", excerpt},
                                        {"noteMd", note},
                                        {"color", "yellow"}});
  // The check keeps a reply that is not an object from throwing in get; the caller then holds an
  // empty id and fails on its own comparison.
  return card.is_object() ? card["id"].get<std::string>() : std::string();
}

// Sorted so that the comparison is about which cards were found and not about their ranking.
// Expected lists must be sorted the same way.
std::vector<std::string> hit_ids(const Json& hits) {
  std::vector<std::string> ids;
  for (const Json& hit : hits) ids.push_back(hit["card"]["id"]);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(SearchCards, WordsPrefixesAndLiveCards) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string other_nb = make_notebook(app, "Other");
  std::string waves = make_text_card(app, nb, nullptr, "Light travels in waves", "rock & roll");
  std::string titled = make_text_card(app, nb, "Wave theory", nullptr, "a note about nothing");
  std::string far = make_text_card(app, other_nb, nullptr, "Waveforms of light", nullptr);
  std::string gone = make_text_card(app, nb, nullptr, "light waves, deleted", nullptr);
  app.ok("delete_card", {{"id", gone}});

  // Card ids are made at run time, so the order in which a case names its cards says nothing about
  // how their ids sort.
  auto sorted = [](std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  struct Case {
    std::string query;
    std::vector<std::string> ids;
  };
  // The deleted card contains both "light" and "waves", so it would turn up in several of these
  // cases if deleted cards were searched. The titled card has "Wave" but no "light", which is why
  // it drops out as soon as both words are asked for.
  const std::vector<Case> cases = {
      {"wave", sorted({waves, titled, far})},     // prefix of tokens, every notebook
      {"light wave", sorted({waves, far})},        // both words, any column, any order
      {"wave light", sorted({waves, far})},
      {"ave", {}},                                 // not the middle of a token
      {"rock & roll", {waves}},                    // a word with no letter is left out
      {"\u2014 light \u2014", sorted({waves, far})},
      {"lig\"ht", sorted({waves, far})},
      {"\"\"", {}},
      {"   ", {}},
      {"NEAR(", {}},                               // query syntax is only text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_ids(app.ok("search_cards", {{"query", c.query}})), c.ids) << c.query;
  }

  Json hits = app.ok("search_cards", {{"query", "theory"}});
  ASSERT_EQ(hits.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& item : hits[0].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"card", "snippet"}));
  EXPECT_EQ(hits[0]["snippet"], "Wave [mark]theory[/mark]");  // from the title, the column that matched
  EXPECT_EQ(hits[0]["card"]["displayTitle"], "Wave theory");
}

TEST(SearchCards, SnippetsAndLimits) {
  TestApp app;
  std::string nb = make_notebook(app);
  // The target is word 17 of 25, with 16 words before it and 8 after, so a short snippet around it
  // has to cut the text on both sides.
  std::string long_text =
      "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
      "target seventeen eighteen nineteen twenty twentyone twentytwo twentythree twentyfour";
  make_text_card(app, nb, nullptr, long_text, nullptr);
  // Forty matches are more than the default limit of 30, so a missing limit can be told apart from
  // no limit at all.
  for (int i = 0; i < 40; ++i) make_text_card(app, nb, nullptr, "common word " + std::to_string(i), nullptr);

  Json hits = app.ok("search_cards", {{"query", "target"}});
  ASSERT_EQ(hits.size(), 1u);
  std::string snippet = hits[0]["snippet"];
  EXPECT_NE(snippet.find("[mark]target[/mark]"), std::string::npos) << snippet;
  // rfind with position 0 is a starts-with test. The ellipsis takes three bytes in UTF-8, hence
  // the 3 in the next check.
  EXPECT_EQ(snippet.rfind("\u2026", 0), 0u) << snippet;                   // cut at the start
  EXPECT_EQ(snippet.substr(snippet.size() - 3), "\u2026") << snippet;   // and at the end

  struct Case {
    Json limit;
    size_t count;
  };
  // No limit gives 30 and a limit of 0 gives nothing. The 31 shows that 30 is a default and not a
  // ceiling, and negative limits return all 40.
  const Case cases[] = {{nullptr, 30}, {0, 0}, {1, 1}, {31, 31}, {-1, 40}, {-7, 40}};
  for (const Case& c : cases) {
    Json args = {{"query", "common"}};
    if (!c.limit.is_null()) args["limit"] = c.limit;
    EXPECT_EQ(app.ok("search_cards", args).size(), c.count) << c.limit.dump();
    // For the null case the first call left the key out and this one sends an explicit null; both
    // must mean the default.
    args["limit"] = c.limit;
    EXPECT_EQ(app.ok("search_cards", args).size(), c.count) << c.limit.dump();
  }
}

TEST(SearchCards, AMegabyteNoteOfOneWordAnswersWithItsSnippet) {
  TestApp app;
  std::string nb = make_notebook(app);
  std::string note;
  // Five bytes a turn, so the note is 1,000,000 bytes long and every word in it matches.
  for (int i = 0; i < 200'000; ++i) note += "word ";
  std::string pasted = make_text_card(app, nb, nullptr, "a short excerpt", note);
  std::string small = make_text_card(app, nb, nullptr, "one word here", nullptr);

  Json hits = app.ok("search_cards", {{"query", "word"}});
  ASSERT_EQ(hits.size(), 2u);
  std::string expected;
  // Twelve marked words joined by single spaces; the ellipsis added below shows the note was cut
  // there. The three-word excerpt fits whole and gets none.
  for (int i = 0; i < 12; ++i) expected += (i ? " " : "") + std::string("[mark]word[/mark]");
  for (const Json& hit : hits) {
    if (hit["card"]["id"] == pasted) EXPECT_EQ(hit["snippet"], expected + "\u2026");
    if (hit["card"]["id"] == small) EXPECT_EQ(hit["snippet"], "one [mark]word[/mark] here");
  }
}

TEST(SearchCards, AWordPastedManyTimesAnswersAsTheWordOnce) {
  TestApp app;
  std::string nb = make_notebook(app);
  for (int i = 0; i < 40; ++i) make_text_card(app, nb, nullptr, "quiet words " + std::to_string(i), nullptr);
  std::string pasted;
  for (int i = 0; i < 2000; ++i) pasted += i % 2 ? "Quiet " : "quiet ";
  // Whole replies are compared, so order and snippets must agree as well as the cards. The pasted
  // query alternates "quiet" and "Quiet", so repeats that differ only in case must count as one
  // word.
  EXPECT_EQ(app.ok("search_cards", {{"query", pasted}, {"limit", -1}}), app.ok("search_cards", {{"query", "quiet"}, {"limit", -1}}));
}

TEST(SaveExcerptImage, NewPngFilesUnderImages) {
  TestApp app;
  fs::path images = app.data_dir() / "images";
  // With the folder gone, the first save has to create it, and the file count at the end starts
  // from zero.
  fs::remove_all(images);
  // The third payload is empty and is still accepted and stored as an empty file. The 0 and 255
  // bytes would show up any handling of the data as text.
  const std::vector<std::vector<uint8_t>> payloads = {{0x89, 'P', 'N', 'G', 0, 255}, {0x89, 'P', 'N', 'G', 0, 255}, {}};
  std::vector<std::string> names;
  for (const auto& bytes : payloads) {
    Json name = app.ok("save_excerpt_image", {{"png", bytes}});
    ASSERT_TRUE(name.is_string());
    std::string file = name;
    EXPECT_EQ(file.size(), 36u + 4u) << file;
    EXPECT_EQ(file.substr(36), ".png");
    EXPECT_EQ(file.find('/'), std::string::npos);
    std::ifstream in(images / file, std::ios::binary);
    std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored, bytes);
    names.push_back(file);
  }
  EXPECT_NE(names[0], names[1]);  // the same bytes twice are two files
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(images)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u);  // no temporary file left over

  // A folder that cannot be made is an io error.
  fs::remove_all(images);
  // The temporary stream closes at the end of this statement, so a plain file already holds the
  // folder's name when the command runs.
  std::ofstream(images) << "a file where the folder should be";
  std::string error = app.rejected("save_excerpt_image", {{"png", {1, 2, 3}}});
  EXPECT_EQ(error.rfind("io error: ", 0), 0u) << error;
  // Only the start of the suffix is checked, because the error number and its wording depend on
  // the platform.
  EXPECT_NE(error.find("(os error "), std::string::npos) << error;
}

}  // namespace
}  // namespace stackmere
