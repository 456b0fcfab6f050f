// The grounded-question prompts: the instruction texts to the byte (runs of
// spaces and dashes included), the user message with passages and without,
// the history shown and how answers are clipped, and the rewrite's rules.
#include "llm/ask_prompt.h"

#include <gtest/gtest.h>

namespace stackmere::llm {
namespace {

// The two ids and the final 0 are filler; the prompts read only title, heading, pages and text.
repo::Passage passage(std::string title, std::optional<std::string> heading, int64_t from, int64_t to,
                      std::string text) {
  return {"c", "d", std::move(title), std::move(heading), from, to, std::move(text), 0};
}

// Takes a string as its piece so that letters of several bytes can be repeated too.
std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Lengths catch a lost space or a swapped dash that is easy to miss by eye. The em dash counts as
// three bytes in UTF-8.
TEST(AskPrompt, ConstantTextsKeepTheirBytes) {
  struct Case {
    const char* name;
    std::string_view text;
    size_t bytes;
  } cases[] = {
      {"intro", kAskIntro, 301},       {"strict", kStrictRule, 151},   {"lenient", kLenientRule, 146},
      {"style", kAnswerStyle, 312},    {"language", kAskLanguageRule, 108},
      {"rewrite", kRewriteInstruction, 365},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.size(), c.bytes) << c.name;
  EXPECT_NE(kAskLanguageRule.find("language      the passages"), std::string_view::npos) << "six spaces";
  EXPECT_NE(kStrictRule.find("stop \u2014 a wrong"), std::string_view::npos);
  EXPECT_NE(kRewriteInstruction.find("else \u2014 no"), std::string_view::npos);

  for (bool strict : {true, false}) {
    auto messages = build_ask_messages("Why?", {}, {}, strict);
    ASSERT_TRUE(messages.ok());
    // The sum of the four pieces: 301 + 151 + 312 + 108 = 872 with the strict rule, and 301 + 146
    // + 312 + 108 = 867 with the lenient one.
    EXPECT_EQ((*messages)[0].content.size(), strict ? 872u : 867u);
    EXPECT_EQ((*messages)[0].role, PromptRole::System);
  }
}

TEST(AskPrompt, UserMessageNumbersAndLabelsPassages) {
  // One passage over two pages with a heading, one on a single page without, and one whose heading
  // is present but empty. The last still gets its comma, which leaves two spaces before the dash.
  const std::vector<repo::Passage> passages = {
      passage("Field Notes", "Spring", 12, 13, "  Buds open.\n"),
      passage("Field Notes", std::nullopt, 40, 40, "Leaves fall."),
      passage("Field Notes", "", 7, 9, "x"),
  };
  auto messages = build_ask_messages("  When do buds open? \n", passages, {}, true);
  ASSERT_TRUE(messages.ok());
  // Without history there is only the system message and the user message.
  ASSERT_EQ(messages->size(), 2u);
  EXPECT_EQ((*messages)[1].role, PromptRole::User);
  EXPECT_EQ((*messages)[1].content,
            "Passages:\n\n"
            "[1] Field Notes, Spring \u2014 pp. 12\u201313\nBuds open.\n\n"
            "[2] Field Notes \u2014 p. 40\nLeaves fall.\n\n"
            "[3] Field Notes,  \u2014 pp. 7\u20139\nx\n\n"
            "Question: When do buds open?");

  auto none = build_ask_messages("Why?", {}, {}, false);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ((*none)[1].content, "No passages were found in the reader's sources for this question.\n\nQuestion: Why?");
}

TEST(AskPrompt, QuestionLimitsCountCharacters) {
  // The rows sit on both sides of the limit. The blank question includes U+3000, an ideographic
  // space that trimming must also remove, and the Cyrillic row would fail if bytes were counted.
  struct Case {
    const char* name;
    std::string question;
    std::string error;  // empty: accepted
  } cases[] = {
      {"white space only", " \n\t\u3000", "invalid input: the question is empty"},
      {"2000 characters", repeat("a", 2000), ""},
      {"2001 characters", repeat("a", 2001), "invalid input: the question exceeds 2000 characters"},
      {"2000 Cyrillic letters", repeat("\u0436", 2000), ""},
      {"surrounding space does not count", "  " + repeat("a", 2000) + "\n", ""},
  };
  for (const Case& c : cases) {
    auto messages = build_ask_messages(c.question, {}, {}, true);
    // An accepted question maps to the empty string, so one comparison covers both outcomes.
    EXPECT_EQ(messages.ok() ? std::string() : messages.error().message(), c.error) << c.name;
  }
}

TEST(AskPrompt, HistoryShowsTheLastThreeExchangesWithoutMarkers) {
  std::vector<repo::ChatExchange> history;
  // The spaces around each question and the marker after each answer must both be gone from the
  // messages.
  for (int i = 1; i <= 5; ++i) history.push_back({" Q" + std::to_string(i) + " ", "A" + std::to_string(i) + " [1]"});
  auto messages = build_ask_messages("Next?", {}, history, true);
  ASSERT_TRUE(messages.ok());
  // One system message, three exchanges of two messages each and the new question make 8. Q1 and
  // Q2 are dropped, so index 1 holds Q3 and index 5 holds Q5.
  ASSERT_EQ(messages->size(), 8u);
  EXPECT_EQ((*messages)[1].content, "Q3");
  EXPECT_EQ((*messages)[1].role, PromptRole::User);
  EXPECT_EQ((*messages)[2].content, "A3");
  EXPECT_EQ((*messages)[2].role, PromptRole::Assistant);
  EXPECT_EQ((*messages)[5].content, "Q5");

  auto one = build_ask_messages("Next?", {}, {history.front()}, true);
  ASSERT_TRUE(one.ok());
  // A single exchange gives 1 + 2 + 1 messages.
  EXPECT_EQ(one->size(), 4u);

  std::vector<PromptMessage> out;
  history_to_messages({{"q", "See [1] and [2, 3] and [x]."}}, out);
  // Only the marker with a single number is removed; the list and the letter stay. The spaces on
  // both sides of the removed marker remain, hence two in a row.
  EXPECT_EQ(out[1].content, "See  and [2, 3] and [x].");
}

TEST(AskPrompt, EarlierAnswersAreClippedToSixHundredCharacters) {
  // The accented letter takes two bytes, so 600 of them fit only when characters are counted. In
  // the white space row the first 600 characters are 598 letters and two spaces; the spaces are
  // dropped before the ellipsis is added.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"exactly 600", repeat("\u00e9", 600), repeat("\u00e9", 600)},
      {"601", repeat("\u00e9", 601), repeat("\u00e9", 600) + "\u2026"},
      {"cut ends in white space", repeat("a", 598) + "  bbb", repeat("a", 598) + "\u2026"},
      {"trimmed before counting", "  " + repeat("a", 600) + "  ", repeat("a", 600)},
  };
  for (const Case& c : cases) EXPECT_EQ(clip_history_text(c.in), c.out) << c.name;
}

TEST(AskPrompt, RewriteMessagesCarryTheConversation) {
  // Four exchanges, one more than a prompt shows, so "old" and "gone" must not appear.
  std::vector<repo::ChatExchange> history = {{"old", "gone"}, {" What is work? ", "Force times distance [2]."},
                                             {"And power?", "Work per time [1]."}, {"Units?", "Watts."}};
  std::vector<PromptMessage> messages = build_rewrite_messages(history, "  and its unit? ");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].content, kRewriteInstruction);
  // Removing a marker leaves the space before it, which is why "distance ." and "time ." are
  // expected.
  EXPECT_EQ(messages[1].content,
            "Conversation so far:\n\n"
            "Reader: What is work?\nAssistant: Force times distance .\n\n"
            "Reader: And power?\nAssistant: Work per time .\n\n"
            "Reader: Units?\nAssistant: Watts.\n\n"
            "Follow-up: and its unit?");
  EXPECT_EQ(build_rewrite_messages({}, "q")[1].content, "Conversation so far:\n\nFollow-up: q");
}

TEST(AskPrompt, RewriteAcceptedOnlyAsOneCleanLine) {
  // Padded with spaces so that the refused rows also show the fallback being trimmed.
  const std::string question = "  and its unit? ";
  // Refused rows expect the reader's own question: two lines, a cut reply, nothing left after the
  // quotes, or 2001 characters. Curly quotes are not in the stripped set, and quotes inside the
  // text are never reached from the ends.
  struct Case {
    const char* name;
    std::string rewritten;
    bool cut;
    std::string search;
  } cases[] = {
      {"plain", " What is the unit of power? ", false, "What is the unit of power?"},
      {"straight quotes", "\"\"What is power?\"", false, "What is power?"},
      {"guillemets", "\u00ab What is power? \u00bb", false, "What is power?"},
      {"curly quotes stay", "\u201cWhat is power?\u201d", false, "\u201cWhat is power?\u201d"},
      {"inner quotes stay", "What is \"power\"?", false, "What is \"power\"?"},
      {"two lines", "What is power?\nIn watts?", false, "and its unit?"},
      {"cut by length", "What is power", true, "and its unit?"},
      {"only quotes", "\"\u00ab\u00bb\"", false, "and its unit?"},
      {"empty", "", false, "and its unit?"},
      {"2001 characters", repeat("w", 2001), false, "and its unit?"},
      {"2000 characters", repeat("w", 2000), false, repeat("w", 2000)},
  };
  for (const Case& c : cases) EXPECT_EQ(accept_rewritten_question(c.rewritten, question, c.cut), c.search) << c.name;
  // With nothing usable on either side the result is empty and not an error.
  EXPECT_EQ(accept_rewritten_question("", "  ", false), "");
}

}  // namespace
}  // namespace stackmere::llm
