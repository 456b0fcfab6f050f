// The chapter-summary prompts: the instruction texts to the byte (their runs
// of ten spaces and the em dashes), the grouping of passages by a character
// budget, the numbering of a part's passages and the language sentence.
#include "llm/summary_prompt.h"

#include <gtest/gtest.h>

#include "base/unicode_text.h"
#include "llm/ask_prompt.h"

namespace stackmere::llm {
namespace {

// Builds a passage whose text repeats unit chars times. The character count equals chars only when
// unit is a single character, though that character may take several bytes.
repo::Passage sized(size_t chars, std::string_view unit = "a") {
  std::string text;
  for (size_t i = 0; i < chars; ++i) text += unit;
  return {"c", "d", "Book", std::nullopt, 1, 1, text, 0};
}

// Each instruction holds one em dash, which is one character but three bytes in UTF-8. That is why
// both byte sizes exceed their character counts by two: 552 against 550, and 341 against 339.
TEST(SummaryPrompt, InstructionTextsKeepTheirBytes) {
  EXPECT_EQ(kSummaryInstruction.size(), 552u);
  EXPECT_EQ(text::char_count(kSummaryInstruction), 550u);
  EXPECT_EQ(kJoinInstruction.size(), 341u);
  EXPECT_EQ(text::char_count(kJoinInstruction), 339u);
  // These searches pin a run of ten spaces at a joint between literals, where reformatting the
  // source could silently change it.
  EXPECT_NE(kSummaryInstruction.find("wants what          it said"), std::string_view::npos);
  EXPECT_NE(kJoinInstruction.find("in reading order,          and you"), std::string_view::npos);
  EXPECT_EQ(summary_language_rule(std::nullopt), "Write the summary in the language the book is written in. ");
  // A language of nothing but whitespace must give the same sentence as no language at all.
  EXPECT_EQ(summary_language_rule(" \t"), "Write the summary in the language the book is written in. ");
  EXPECT_EQ(summary_language_rule(" German "), "Write the summary in German, whatever language the book is written in. ");
}

TEST(SummaryPrompt, GroupsPassagesByCharacterBudget) {
  using Groups = std::vector<std::pair<size_t, size_t>>;
  // The 15000 and 9000 case adds up to the budget of 24000 exactly, so the next single character
  // opens a new group. In the last case the two texts take 24000 and 36000 bytes, far over the
  // budget, yet count 24000 characters and stay together.
  struct Case {
    const char* name;
    std::vector<repo::Passage> passages;
    Groups groups;
  } cases[] = {
      {"empty", {}, {}},
      {"fits", {sized(100), sized(200)}, {{0, 2}}},
      {"reaching the budget exactly stays", {sized(15000), sized(9000), sized(1)}, {{0, 2}, {2, 3}}},
      {"a long passage stands alone", {sized(30000), sized(10)}, {{0, 1}, {1, 2}}},
      {"long passage after a short one", {sized(10), sized(30000), sized(10)}, {{0, 1}, {1, 2}, {2, 3}}},
      {"characters, not bytes", {sized(12000, "\u00e9"), sized(12000, "\u20ac")}, {{0, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(group_passages_by_budget(c.passages, kSummaryBudgetChars), c.groups) << c.name;
}

TEST(SummaryPrompt, SummaryMessagesNumberFromTheGivenPassage) {
  // The first passage has padding to be trimmed and covers one page, giving "p. 12". The second
  // spans pages 12 to 14 and gives "pp. 12–14" with an en dash.
  std::vector<repo::Passage> passages = {{"c1", "d", "Book", "H", 12, 12, "  First.\n", 0},
                                         {"c2", "d", "Book", std::nullopt, 12, 14, "Second.", 1}};
  // The padded chapter name shows that titles are copied as given, while passage text is trimmed.
  // Starting at 5 proves that the numbering follows the argument and not the list position.
  auto messages = build_summary_messages("Physics", " Forces ", passages, 5, std::string("German"));
  ASSERT_TRUE(messages.ok());
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ((*messages)[0].role, PromptRole::System);
  EXPECT_EQ((*messages)[0].content, std::string(kSummaryInstruction) + std::string(kAnswerStyle) +
                                        "Write the summary in German, whatever language the book is written in. ");
  EXPECT_EQ((*messages)[1].content,
            "Book: Physics\nChapter:  Forces \n\nPassages, in reading order:\n\n"
            "[5] p. 12\nFirst.\n\n[6] pp. 12\u201314\nSecond.\n\nSummarise this chapter.");

  // An empty passage list must fail instead of producing a prompt. The expected message carries
  // the "invalid input: " prefix, which the builder's own text does not include.
  auto empty = build_summary_messages("Physics", "Forces", {}, 1, std::nullopt);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "invalid input: this chapter has no extracted text to summarise");
}

TEST(SummaryPrompt, JoinMessagesListThePartsInOrder) {
  // Both summaries have whitespace at their ends that must vanish, while the citations [1] and [5]
  // must survive unchanged beside the part numbers 1 and 2.
  std::vector<PromptMessage> messages = chapter_summary_join_messages("Physics", "Forces", {" One [1]. ", "Two [5].\n"},
                                                                      std::nullopt);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].content, std::string(kJoinInstruction) + std::string(kAnswerStyle) +
                                     "Write the summary in the language the book is written in. ");
  EXPECT_EQ(messages[1].content,
            "Book: Physics\nChapter: Forces\n\nPart 1:\nOne [1].\n\nPart 2:\nTwo [5].\n\nGive the chapter's summary.");
}

}  // namespace
}  // namespace stackmere::llm
