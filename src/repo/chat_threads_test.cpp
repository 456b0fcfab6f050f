// The conversation repository on a real database: appending messages (the
// stored citations, the thread's title and activity time, the failures) and
// the question-and-answer history read back from a thread.
#include "repo/chat_threads.h"

#include <gtest/gtest.h>

#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

using testing::TestApp;

// The test framework builds a new fixture for each test. The notebook and document are inserted up
// front because a thread refers to both by foreign key.
class ChatThreadsRepo : public ::testing::Test {
 protected:
  ChatThreadsRepo() {
    notebook_ = testing::insert_notebook(app_.state(), "Physics");
    document_ = testing::insert_document(app_.state(), "Mechanics");
  }

  // The connection is locked only until the helper returns, so a test can call the helpers one
  // after another without holding the lock itself.
  ChatThread new_thread() {
    auto conn = app_.state().db.lock();
    auto thread = insert_chat_thread(*conn, notebook_, document_, std::nullopt);
    EXPECT_TRUE(thread.ok()) << thread.error().message();
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned, so a
    // failure is recorded and an empty thread handed back.
    return thread.ok() ? thread.value() : ChatThread{};
  }

  // Goes through append_chat_message, so the activity time and title change as they do in the
  // program, not just the message table.
  ChatMessage append(const std::string& thread_id, const std::string& role, const std::string& content,
                     const std::vector<Citation>& citations = {}) {
    auto conn = app_.state().db.lock();
    auto message = append_chat_message(*conn, thread_id, role, content, citations);
    EXPECT_TRUE(message.ok()) << message.error().message();
    return message.ok() ? message.value() : ChatMessage{};
  }

  // Reads the title from the database, since appending returns the message and not the changed
  // thread.
  std::string title_of(const std::string& thread_id) {
    auto conn = app_.state().db.lock();
    auto thread = get_chat_thread(*conn, thread_id);
    EXPECT_TRUE(thread.ok());
    return thread.ok() ? thread->title : "";
  }

  TestApp app_;
  std::string notebook_;
  std::string document_;
};

TEST_F(ChatThreadsRepo, OnlyTheFirstUserMessageNamesTheThread) {
  ChatThread thread = new_thread();
  append(thread.id, "assistant", "Welcome");
  EXPECT_EQ(title_of(thread.id), kNewThreadTitle) << "an answer never names the thread";
  // An assistant message is already stored, yet this one still gives the title, because only other
  // user messages block it. The line break and outer spaces also show that the title is tidied
  // first.
  append(thread.id, "user", "  What is\n momentum? ");
  EXPECT_EQ(title_of(thread.id), "What is momentum?");
  // The first question is now another user message in the thread, so this one must leave the title
  // alone.
  append(thread.id, "user", "And energy?");
  append(thread.id, "assistant", "Energy is ...");
  EXPECT_EQ(title_of(thread.id), "What is momentum?");
}

TEST_F(ChatThreadsRepo, AppendMovesActivityAndKeepsCitations) {
  ChatThread thread = new_thread();
  // Thread and messages may be created within the same millisecond, which would hide a missing
  // update. Setting the time to 5 makes any later match come from the append itself.
  testing::exec_sql(app_.state(), "UPDATE chat_threads SET modified_at = 5");
  Citation cited{1, {"chunk", document_, "Mechanics", "Forces", 2, 3, "F = ma", 4}};
  ChatMessage answer = append(thread.id, "assistant", "Force is [1].", {cited});
  ChatMessage question = append(thread.id, "user", "Thanks");

  // The question was appended last, so its time is the one that must remain. There is a single
  // thread, so the query needs no condition.
  EXPECT_EQ(testing::query_int(app_.state(), "SELECT modified_at FROM chat_threads"), question.created_at);
  EXPECT_FALSE(testing::query_text(app_.state(), "SELECT citations FROM chat_messages WHERE id = '" + question.id + "'"))
      << "no citations are stored as NULL";
  // This is the record returned by the append; the comparison on the listed messages further down
  // covers what was stored.
  EXPECT_EQ(answer.citations, std::vector<Citation>{cited});

  // Taken after the last append, because that helper locks the connection for itself.
  auto conn = app_.state().db.lock();
  auto listed = list_messages_for_thread(*conn, thread.id);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  // The answer comes first although both may carry the same time; in that case the ids decide.
  EXPECT_EQ((*listed)[0].id, answer.id);
  EXPECT_EQ((*listed)[0].citations, std::vector<Citation>{cited});
  EXPECT_TRUE((*listed)[1].citations.empty());
}

TEST_F(ChatThreadsRepo, FailedAppendStoresNothing) {
  ChatThread thread = new_thread();
  // The bad byte is in the title while the passage text is plain, so the refusal covers more than
  // the text field.
  Citation bad{1, {"chunk", document_, "\xff", std::nullopt, 1, 1, "x", 0}};
  auto conn = app_.state().db.lock();
  auto refused = append_chat_message(*conn, thread.id, "assistant", "x", {bad});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput);
  // With no citations there is nothing to encode, so this call gets as far as the insert and fails
  // on the foreign key, hence the different error kind.
  auto orphan = append_chat_message(*conn, "no-such-thread", "user", "x", {});
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.error().kind(), ErrorKind::Database);
  // Counts the whole table, so one zero covers both failed calls. It uses the connection already
  // locked above.
  auto stored = conn->prepare("SELECT count(*) FROM chat_messages");
  // The statement is stepped only if it was prepared, and the count below can be read only once a
  // row is there.
  ASSERT_TRUE(stored.ok() && stored->step_row().ok());
  EXPECT_EQ(stored->get_int(0), 0);
}

TEST_F(ChatThreadsRepo, UnknownThreadIsNotFound) {
  auto conn = app_.state().db.lock();
  auto missing = get_chat_thread(*conn, "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "not found: chat thread nope");
}

TEST_F(ChatThreadsRepo, HistoryPairsAnswersWithTheirQuestions) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> messages;  // role, content
    std::vector<ChatExchange> history;
  } cases[] = {
      {"answer before any question ignored", {{"assistant", "hello"}, {"user", "q1"}, {"assistant", "a1"}}, {{"q1", "a1"}}},
      {"later question replaces an open one", {{"user", "q1"}, {"user", "q2"}, {"assistant", "a2"}}, {{"q2", "a2"}}},
      {"open question left out", {{"user", "q1"}, {"assistant", "a1"}, {"user", "q2"}}, {{"q1", "a1"}}},
      {"other roles skipped", {{"user", "q1"}, {"system", "note"}, {"assistant", "a1"}, {"assistant", "a1b"}}, {{"q1", "a1"}}},
      {"oldest first", {{"user", "q1"}, {"assistant", "a1"}, {"user", "q2"}, {"assistant", "a2"}}, {{"q1", "a1"}, {"q2", "a2"}}},
  };
  for (const Case& c : cases) {
    // Every case gets its own thread in the shared database, so messages from earlier cases stay
    // out of the history being checked.
    ChatThread thread = new_thread();
    // Appends this close together can share a millisecond, and then the expected order rests on
    // the ids growing from one message to the next.
    for (const auto& [role, content] : c.messages) append(thread.id, role, content);
    // Declared inside the loop so the lock is released before the next case calls the helpers.
    auto conn = app_.state().db.lock();
    auto history = chat_history(*conn, thread.id);
    ASSERT_TRUE(history.ok()) << c.name;
    EXPECT_EQ(*history, c.history) << c.name;
  }
}

}  // namespace
}  // namespace stackmere::repo
