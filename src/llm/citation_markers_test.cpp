// Citation markers: what each of strip, parse and renumber makes of marker
// shapes a model really writes (adjacent, nested, unclosed, out of range,
// padded with zeros, too large for 64 bits) and of text around them.
#include "llm/citation_markers.h"

#include <gtest/gtest.h>

namespace stackmere::llm {
namespace {

TEST(CitationMarkers, StripRemovesOnlyAllDigitBrackets) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"spaces around a marker stay", "See [1] and [2, 3] and [x].", "See  and [2, 3] and [x]."},
      {"adjacent markers", "A [2][5].", "A ."},
      {"marker before a full stop", "see [3].", "see ."},
      {"empty brackets stay", "a [] b", "a [] b"},
      {"a bracket inside a candidate joins it", "[[3]", "[[3]"},
      {"nested closing", "[[3]]", "[[3]]"},
      {"unclosed at the end", "tail [4", "tail [4"},
      {"unclosed with text", "tail [ab", "tail [ab"},
      {"stray closing bracket", "a ] b [7]", "a ] b "},
      {"large number still digits", "x[99999999999999999999999]", "x"},
      {"non-ASCII text untouched", "\u00e9t\u00e9 [1] \u2014 [\u0663]", "\u00e9t\u00e9  \u2014 [\u0663]"},
      {"empty", "", ""},
  };
  // The case name is streamed into the failure message, since all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(strip_citation_markers(c.in), c.out) << c.name;
}

// The bound is tried from both sides: "[12]" counts with 12 passages and not with 11.
// 18446744073709551616 is one more than a uint64_t holds, and the "[2]" after it shows that a
// refused number does not stop the scan.
TEST(CitationMarkers, ParseGivesDistinctValidNumbersInFirstOrder) {
  struct Case {
    const char* name;
    std::string answer;
    uint64_t passages;
    std::vector<uint64_t> cited;
  } cases[] = {
      {"first appearance order, repeats once", "A [3]. B [1][3]. C [7].", 5, {3, 1}},
      {"adjacent", "[2][5]", 5, {2, 5}},
      {"comma list is no marker", "[2, 5]", 5, {}},
      {"a new bracket restarts", "[[3]", 5, {3}},
      {"double brackets", "[[3]]", 5, {3}},
      {"leading zero", "[03]", 5, {3}},
      {"zero is never a passage", "[0]", 5, {}},
      {"upper bound included", "[12]", 12, {12}},
      {"above the bound", "[12]", 11, {}},
      {"no passages", "[1][2]", 0, {}},
      {"sign breaks it", "[+1] [-2]", 5, {}},
      {"space inside breaks it", "[ 1]", 5, {}},
      {"past 64 bits", "[18446744073709551616] [2]", 5, {2}},
      {"non-ASCII digit", "[\u0663]", 5, {}},
      {"empty brackets", "[]", 5, {}},
      {"unclosed", "[4", 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_citation_markers(c.answer, c.passages), c.cited) << c.name;
}

// The expected numbers are positions in the cited list: with {3, 1}, "[3]" becomes "[1]" and "[1]"
// becomes "[2]", while the uncited "[7]" stays. Each marker is rewritten once, from the original
// text, so a fresh "[1]" is not mapped again.
TEST(CitationMarkers, RenumberRewritesCitedMarkersOnly) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<uint64_t> cited;
    std::string out;
  } cases[] = {
      {"cited order", "A [3]. B [1][3]. C [7].", {3, 1}, "A [1]. B [2][1]. C [7]."},
      {"nothing cited", "A [3] [1].", {}, "A [3] [1]."},
      {"no markers", "plain text", {2}, "plain text"},
      {"unclosed at the end", "see [4", {4}, "see [4"},
      {"a bracket inside a candidate", "[[3]]", {3}, "[[1]]"},
      {"leading zero is its number", "[03]", {3}, "[1]"},
      {"other characters end a candidate", "[2, 5] [5]", {5, 2}, "[2, 5] [1]"},
      {"zero kept", "[0][2]", {2}, "[0][1]"},
      {"past 64 bits kept", "[18446744073709551616]", {1}, "[18446744073709551616]"},
      {"stray closing bracket", "] [2]", {2}, "] [1]"},
      {"empty", "", {1}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(renumber_citation_markers(c.answer, c.cited), c.out) << c.name;
}

// Runs parse, pick and renumber over one answer with one shared list, to show that the new marker
// numbers and the citation order agree.
TEST(CitationMarkers, PickCopiesThePassagesInCitedOrder) {
  std::vector<repo::Passage> passages;
  // Passage i sits at index i - 1 and carries i in several fields, so an off-by-one pick would
  // compare unequal.
  for (int i = 1; i <= 5; ++i)
    passages.push_back({"c" + std::to_string(i), "d", "Book", std::nullopt, i, i, "text " + std::to_string(i), i});
  const std::string answer = "A [3], then [1] and [3] again, not [9].";
  const std::vector<uint64_t> cited = parse_citation_markers(answer, passages.size());
  const std::vector<repo::Citation> citations = pick_passages_by_index(cited, passages);
  ASSERT_EQ(citations.size(), 2u);
  // Cited is {3, 1}: citation 1 is passage 3, at index 2, and citation 2 is passage 1, at index 0.
  // The repeated "[3]" adds nothing and "[9]" is above the five passages.
  EXPECT_EQ(citations[0], (repo::Citation{1, passages[2]}));
  EXPECT_EQ(citations[1], (repo::Citation{2, passages[0]}));
  EXPECT_EQ(renumber_citation_markers(answer, cited), "A [1], then [2] and [1] again, not [9].");
  EXPECT_TRUE(pick_passages_by_index({}, passages).empty());
}

}  // namespace
}  // namespace stackmere::llm
