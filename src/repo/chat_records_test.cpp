// The conversation records on their own: the title a first question gives a
// thread, and the stored citations text written and read back.
#include "repo/chat_records.h"

#include <gtest/gtest.h>

namespace stackmere::repo {
namespace {

// `times` counts pieces, not bytes: 61 copies of a two-byte character make 122 bytes, which is how
// the title cases tell a character limit from a byte limit.
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ThreadTitle, FromFirstQuestion) {
  // Exactly the title limit, so the same string serves as the longest title kept whole and, with
  // one more letter, as the shortest one cut.
  const std::string sixty = repeat("a", 60);
  struct Case {
    const char* name;
    std::string content;
    std::string title;
  } cases[] = {
      {"short kept", "What is entropy?", "What is entropy?"},
      {"white space collapsed", "  What\n\nis\t  entropy?\r\n", "What is entropy?"},
      {"white space only", " \n\t\u00a0", ""},
      {"exactly 60 kept", sixty, sixty},
      {"61 cut with ellipsis", sixty + "b", sixty + "\u2026"},
      {"space at 60 dropped", repeat("a", 59) + " bcd", repeat("a", 59) + "\u2026"},
      {"counts characters not bytes", repeat("\u00e9", 61), repeat("\u00e9", 60) + "\u2026"},
      {"Unicode space collapsed", "a\u3000\u2003b", "a b"},
  };
  // The case name is printed with a failure because all cases share this line; EXPECT lets the
  // remaining cases run.
  for (const Case& c : cases) EXPECT_EQ(thread_title_from(c.content), c.title) << c.name;
}

// Two samples differ only in index, chunk id and heading. The passage is filled by position: chunk
// id, document id, title, heading, first page 3, last page 4, text, ord 7.
Citation sample_citation(uint64_t index, std::optional<std::string> heading) {
  return Citation{index, {"chunk-" + std::to_string(index), "doc-1", "Physics", std::move(heading), 3, 4,
                          "Energy is conserved.", 7}};
}

TEST(StoredCitations, CompactInDeclaredOrderAndEmptyIsNull) {
  auto empty = encode_citations({});
  ASSERT_TRUE(empty.ok());
  // Two layers are checked: the call succeeded, and the value inside it is absent.
  EXPECT_FALSE(empty->has_value());

  auto text = encode_citations({sample_citation(1, "Intro"), sample_citation(2, std::nullopt)});
  ASSERT_TRUE(text.ok());
  // The first star opens the Result, the second the optional. The whole text is compared because
  // key order and the lack of spaces are part of the stored form; an absent heading is written as
  // null, not left out.
  EXPECT_EQ(**text,
            R"([{"index":1,"chunkId":"chunk-1","documentId":"doc-1","title":"Physics","heading":"Intro",)"
            R"("pageStart":3,"pageEnd":4,"text":"Energy is conserved.","ord":7},)"
            R"({"index":2,"chunkId":"chunk-2","documentId":"doc-1","title":"Physics","heading":null,)"
            R"("pageStart":3,"pageEnd":4,"text":"Energy is conserved.","ord":7}])");
  // Reading the same text back shows that a null heading becomes an absent one again.
  EXPECT_EQ(decode_citations(**text),
            (std::vector<Citation>{sample_citation(1, "Intro"), sample_citation(2, std::nullopt)}));
}

TEST(StoredCitations, TextThatIsNotUtf8IsRefused) {
  Citation bad = sample_citation(1, std::nullopt);
  // The byte 0xff occurs nowhere in valid UTF-8, so serialising this text has to fail.
  bad.passage.text = "\xff";
  auto text = encode_citations({bad});
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().kind(), ErrorKind::InvalidInput);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // rest of the message comes from the JSON library and is left open.
  EXPECT_EQ(text.error().cause().rfind("could not encode citations: ", 0), 0u) << text.error().cause();
}

TEST(StoredCitations, ReadBackLeniently) {
  // Seven passage keys without braces, index or heading, so each case can add just the part it is
  // about.
  const std::string whole = R"("chunkId":"c","documentId":"d","title":"T","pageStart":1,"pageEnd":2,"text":"x","ord":0)";
  struct Case {
    const char* name;
    std::string text;
    size_t count;
  } cases[] = {
      {"keys in any order, unknown ignored, heading missing",
       R"([{"ord":0,"text":"x","pageEnd":2,"pageStart":1,"title":"T","documentId":"d","chunkId":"c","index":3,"extra":true}])",
       1},
      {"two elements", "[{\"index\":1," + whole + "},{\"index\":2,\"heading\":\"H\"," + whole + "}]", 2},
      {"empty array", "[]", 0},
      {"not JSON", "[{", 0},
      {"not an array", "{\"index\":1," + whole + "}", 0},
      {"one element without index spoils all", "[{\"index\":1," + whole + "},{" + whole + "}]", 0},
      {"negative index", "[{\"index\":-1," + whole + "}]", 0},
      {"missing passage field", R"([{"index":1,"chunkId":"c"}])", 0},
      {"heading of the wrong type", "[{\"index\":1,\"heading\":5," + whole + "}]", 0},
      {"page as text", R"([{"index":1,"chunkId":"c","documentId":"d","title":"T","pageStart":"1","pageEnd":2,"text":"x","ord":0}])", 0},
      {"key given twice", "[{\"index\":1,\"index\":2," + whole + "}]", 0},
      {"element not an object", "[1]", 0},
  };
  // Only the count is compared, so an empty array and an unreadable text look alike here, as they
  // do to callers.
  for (const Case& c : cases) EXPECT_EQ(decode_citations(c.text).size(), c.count) << c.name;

  // Taken by position, so the reversed-keys case has to stay first. The full comparison shows that
  // each value reached its own field and that the unknown key left no trace.
  std::vector<Citation> read = decode_citations(cases[0].text);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], (Citation{3, {"c", "d", "T", std::nullopt, 1, 2, "x", 0}}));
}

TEST(ChatRecordJson, KeysInPageOrder) {
  // Values follow the declaration order of ChatThread, where the document id comes after the
  // chapter range; the absent one must appear as null.
  ChatThread thread{"t", "n", "New conversation", "chapter", "Ch. 1", 3, 9, std::nullopt, 10, 20};
  EXPECT_EQ(chat_thread_to_json(thread).dump(),
            R"({"id":"t","notebookId":"n","title":"New conversation","scope":"chapter","chapter":"Ch. 1",)"
            R"("chapterStart":3,"chapterEnd":9,"documentId":null,"createdAt":10,"modifiedAt":20})");
  // A message without citations is sent with an empty array, although its stored form is NULL.
  ChatMessage message{"m", "t", "user", "Why?", {}, 30};
  EXPECT_EQ(chat_message_to_json(message).dump(),
            R"({"id":"m","threadId":"t","role":"user","content":"Why?","citations":[],"createdAt":30})");
}

}  // namespace
}  // namespace stackmere::repo
