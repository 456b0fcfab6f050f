// The chunker's boundary rules: sentence ends, word packing of long sentences,
// the chunk size and overlap constants, chapter breaks and headings.
#include "text/chunker.h"

#include <gtest/gtest.h>

#include <map>

#include "base/unicode_text.h"

namespace stackmere::text {
namespace {

using Strings = std::vector<std::string>;

TEST(ChunkerSentences, SplitsOnlyWhereAnEndMarkMeetsSpaceOrTheEnd) {
  struct Case {
    const char* text;
    Strings sentences;
  };
  const Case cases[] = {
      {"It costs 3.14 dollars. Next one", {"It costs 3.14 dollars.", "Next one"}},
      {"He said \"Stop.\" Then he left.", {"He said \"Stop.\" Then he left."}},
      {"Really?! Yes.", {"Really?!", "Yes."}},
      {"Wait... what", {"Wait...", "what"}},
      {"Wait...what", {"Wait...what"}},
      {"First, then., more. End", {"First, then., more.", "End"}},
      {"Line one\nline  two. Next", {"Line one\nline  two.", "Next"}},
      {"\u4f60\u597d\u3002 \u518d\u89c1\uff1f\u597d\uff01", {"\u4f60\u597d\u3002", "\u518d\u89c1\uff1f\u597d\uff01"}},
      {"So\u2026\u00a0on\u3000and on", {"So\u2026", "on\u3000and on"}},
      {"No mark at all", {"No mark at all"}},
      {"  \t\u00a0\u3000 ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_sentences(c.text), c.sentences) << c.text;
}

TEST(ChunkerSentences, LongSentencesArePackedIntoWordPieces) {
  const std::string thousand(1000, 'a');
  EXPECT_EQ(sentence_pieces(thousand), Strings{thousand});

  // 100 words of 9 characters and a last "z", over 1,000 characters; a run of
  // spaces and a line break between two words become one space.
  std::string words;
  for (int i = 0; i < 100; ++i) words += std::string(9, static_cast<char>('a' + i % 26)) + (i == 49 ? "  \n " : " ");
  words += "z";
  ASSERT_GT(text::char_count(words), 1000u);
  Strings pieces = sentence_pieces(words);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(text::char_count(pieces[0]), 999u);  // 100 words; "z" would make 1,001
  EXPECT_EQ(pieces[0].find("  "), std::string::npos);
  EXPECT_EQ(pieces[0].find('\n'), std::string::npos);
  EXPECT_EQ(pieces[1], "z");

  const std::string one_word(1500, 'w');
  EXPECT_EQ(sentence_pieces(one_word), Strings{one_word});

  // A word too long for a piece stands alone between its neighbours.
  Strings mixed = sentence_pieces("a " + std::string(1200, 'x') + " b");
  EXPECT_EQ(mixed, (Strings{"a", std::string(1200, 'x'), "b"}));
}

// Sentence i of exactly `chars` characters, ending in a period, filled with
// the one character `fill`.
std::string sentence(int i, size_t chars, std::string_view fill = "x") {
  std::string s = "S" + std::to_string(1000 + i).substr(1);
  for (size_t n = s.size() + 1; n < chars; ++n) s += fill;
  return s + ".";
}

PageText page(int64_t number, const std::vector<std::pair<int, size_t>>& sentences,
              std::optional<std::string> heading = std::nullopt, bool chapter_start = false) {
  PageText p;
  p.page = number;
  for (const auto& [index, chars] : sentences) p.text += (p.text.empty() ? "" : " ") + sentence(index, chars);
  p.heading = std::move(heading);
  p.chapter_start = chapter_start;
  return p;
}

std::vector<std::pair<int, size_t>> run(int first, int count, size_t chars) {
  std::vector<std::pair<int, size_t>> out;
  for (int i = 0; i < count; ++i) out.emplace_back(first + i, chars);
  return out;
}

struct ExpectedChunk {
  std::vector<int> sentences;
  int64_t page_start;
  int64_t page_end;
  std::optional<std::string> heading;
};

TEST(ChunkerChunks, SizeOverlapChaptersAndHeadings) {
  struct Case {
    const char* name;
    std::vector<PageText> pages;
    std::vector<ExpectedChunk> chunks;
  };
  const PageText blank_chapter{2, "  \u00a0\n\u3000", std::string("Gone"), true};
  // Sizes count characters, not bytes, and leave out the white space around
  // each sentence, here two-byte letters between three-byte spaces.
  PageText wide{1, "\u3000", std::nullopt, false};
  for (int i = 0; i < 10; ++i) wide.text += sentence(i, 199, "\u00e9") + "\u3000\u00a0 ";
  const Case cases[] = {
      // Size 200 pieces: eight reach 1,600; the next chunk repeats the last two
      // (the last alone is only 200 of the 300 needed).
      {"overlap of 199-character sentences", {page(1, run(0, 10, 199), "B")},
       {{{0, 1, 2, 3, 4, 5, 6, 7}, 1, 1, "B"}, {{6, 7, 8, 9}, 1, 1, "B"}}},
      {"the same in letters and spaces beyond ASCII", {wide},
       {{{0, 1, 2, 3, 4, 5, 6, 7}, 1, 1, std::nullopt}, {{6, 7, 8, 9}, 1, 1, std::nullopt}}},
      // A two-piece chunk repeats its whole second piece.
      {"three 1,000-character sentences", {page(1, run(0, 3, 1000))},
       {{{0, 1}, 1, 1, std::nullopt}, {{1, 2}, 1, 1, std::nullopt}}},
      // A single-piece chunk is not repeated.
      {"one oversized piece", {page(1, {{0, 1700}}), page(2, {{1, 50}})},
       {{{0}, 1, 1, std::nullopt}, {{1}, 2, 2, std::nullopt}}},
      // No tail of at least two pieces reaches 300: start at the second piece.
      {"short tail", {page(1, {{0, 1399}, {1, 99}, {2, 99}, {3, 99}})},
       {{{0, 1, 2}, 1, 1, std::nullopt}, {{1, 2, 3}, 1, 1, std::nullopt}}},
      // A chapter start cuts a short chunk and repeats nothing.
      {"chapter break", {page(1, run(0, 2, 100), "One"), page(2, run(2, 2, 100), "Two", true)},
       {{{0, 1}, 1, 1, "One"}, {{2, 3}, 2, 2, "Two"}}},
      // A blank page loses its chapter mark: the next page runs on.
      {"blank chapter page", {page(1, run(0, 2, 100), "One"), blank_chapter, page(3, {{2, 100}})},
       {{{0, 1, 2}, 1, 3, "One"}}},
      // Heading of the first piece's page; a chunk starting on a page without
      // one has none.
      {"headings across pages", {page(1, run(0, 5, 199), "A"), page(2, run(5, 5, 199))},
       {{{0, 1, 2, 3, 4, 5, 6, 7}, 1, 2, "A"}, {{6, 7, 8, 9}, 2, 2, std::nullopt}}},
      {"no pages", {}, {}},
      {"only blank pages", {PageText{1, "", std::nullopt, true}, PageText{2, " \t ", "H", false}}, {}},
  };
  for (const Case& c : cases) {
    std::map<int, std::string> texts;
    for (const PageText& p : c.pages)
      for (const std::string& s : split_sentences(p.text)) texts[std::stoi(s.substr(1, 3))] = s;
    std::vector<DocumentChunk> expected;
    for (const ExpectedChunk& e : c.chunks) {
      DocumentChunk chunk{"", e.heading, e.page_start, e.page_end};
      for (int i : e.sentences) chunk.text += (chunk.text.empty() ? "" : " ") + texts.at(i);
      expected.push_back(chunk);
    }
    EXPECT_EQ(chunk_document_text(c.pages), expected) << c.name;
  }
}

TEST(ChunkerChunks, ChunkLengthsFollowTheConstants) {
  std::vector<DocumentChunk> chunks = chunk_document_text({page(1, run(0, 10, 199))});
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(text::char_count(chunks[0].text), 1599u);
  chunks = chunk_document_text({page(1, run(0, 2, 1000))});
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(text::char_count(chunks[0].text), 2001u);
}

}  // namespace
}  // namespace stackmere::text
