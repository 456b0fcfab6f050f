// The review family through the dispatcher: storing and undoing ratings,
// suspension, due lists by notebook and tag, tag decks and the statistics of
// an empty library.
#include "commands/review.h"

#include <gtest/gtest.h>

#include "base/ids.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere {
namespace {

using testing::CardRow;
using testing::TestApp;

// The value is also too large for 32 bits, so a due time cut short on its way to the database or
// back would fail the comparisons.
constexpr int64_t kFarFuture = 4'000'000'000'000;  // year 2096

// A complete, valid outcome with all nine fields. Its memory values differ from those the tests
// store beforehand, so a rating that changed nothing would be noticed.
Json outcome(int64_t due, int64_t rating = 3) {
  return {{"state", 2},  {"due", due},  {"stability", 3.5}, {"difficulty", 5.25}, {"reps", 1},
          {"lapses", 0}, {"rating", rating}, {"elapsedMs", 1200}, {"fsrsLog", R"({"rating":3})"}};
}

int64_t log_rows(TestApp& app, const std::string& card) {
  return testing::query_int(app.state(), "SELECT count(*) FROM review_logs WHERE card_id = '" + card + "'");
}

TEST(ReviewChanges, ApplyThenRevertRestoresTheExactSnapshot) {
  TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  std::string card = testing::insert_card(app.state(), {notebook});
  // Written straight to the table with a distinct value in nearly every column, so that swapped
  // columns would show up. Suspension is switched on to see that neither the rating nor its
  // undoing clears it.
  testing::exec_sql(app.state(), "UPDATE review_states SET state = 1, stability = 1.25, difficulty = 4, reps = 2, "
                                 "lapses = 1, last_review = 777, suspended = 1 WHERE card_id = '" + card + "'");
  // The due time of 1000 is not set by the update above; it comes from the inserted card's row.
  const Json before = app.ok("get_review_state", {{"cardId", card}});
  EXPECT_EQ(before, Json({{"cardId", card}, {"state", 1}, {"due", 1000}, {"stability", 1.25}, {"difficulty", 4.0},
                          {"reps", 2}, {"lapses", 1}, {"lastReview", 777}, {"suspended", true}}));

  // Taken before the call as a lower bound for lastReview, since the exact time of the rating is
  // not known to the test.
  const int64_t start = now_millis();
  Json log_id = app.ok("apply_review", {{"cardId", card}, {"outcome", outcome(kFarFuture)}});
  ASSERT_TRUE(log_id.is_string());
  EXPECT_EQ(log_id.get<std::string>().size(), 36u);
  Json after = app.ok("get_review_state", {{"cardId", card}});
  EXPECT_EQ(after["due"], kFarFuture);
  EXPECT_EQ(after["stability"], 3.5);
  EXPECT_EQ(after["suspended"], true);  // a rating leaves suspension alone
  EXPECT_GE(after["lastReview"].get<int64_t>(), start);
  const std::string where = " FROM review_logs WHERE id = '" + log_id.get<std::string>() + "'";
  // The log row and the state must carry the very same time, which two separate clock readings
  // would not ensure.
  EXPECT_EQ(testing::query_int(app.state(), "SELECT reviewed_at" + where), after["lastReview"].get<int64_t>());
  EXPECT_EQ(testing::query_int(app.state(), "SELECT elapsed_ms" + where), 1200);
  EXPECT_EQ(testing::query_text(app.state(), "SELECT fsrs_log" + where), R"({"rating":3})");

  // The snapshot as a positional array, in declaration order.
  Json snapshot = Json::array({1, 1000, 1.25, 4, 2, 1, 777});
  // The seven values map to state, due, stability, difficulty, reps, lapses and lastReview, so 777
  // lands in lastReview. Reordering the snapshot's field table would change the meaning of such an
  // array without any error here.
  EXPECT_EQ(app.ok("revert_review", {{"cardId", card}, {"previous", snapshot}, {"logId", log_id}}), nullptr);
  // Comparing the whole object also covers suspended, which the snapshot does not contain and the
  // undo must therefore leave alone.
  EXPECT_EQ(app.ok("get_review_state", {{"cardId", card}}), before);
  EXPECT_EQ(log_rows(app, card), 0);

  // An already deleted log id still restores the state; a null lastReview
  // writes null.
  app.ok("apply_review", {{"cardId", card}, {"outcome", outcome(kFarFuture)}});
  // Each value differs from the rating just applied, apart from lapses, which is 0 in both.
  Json none_before = {{"state", 0}, {"due", 5}, {"stability", 0}, {"difficulty", 0},
                      {"reps", 0},  {"lapses", 0}, {"lastReview", nullptr}};
  // This log_id belongs to the first rating, whose row is already gone. The id of the second
  // rating was not kept.
  app.ok("revert_review", {{"cardId", card}, {"previous", none_before}, {"logId", log_id}});
  Json reverted = app.ok("get_review_state", {{"cardId", card}});
  EXPECT_EQ(reverted["lastReview"], nullptr);
  EXPECT_EQ(reverted["due"], 5);
  EXPECT_EQ(log_rows(app, card), 1);  // the second rating's row stays: its id was not given
}

TEST(ReviewChanges, RecordShapesAndMissingStates) {
  TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  std::string card = testing::insert_card(app.state(), {notebook});

  // Array form of nine values; optional fields null; an integer where a
  // number belongs; an extra key ignored.
  Json positional = Json::array({2, 10, 3, 5, 1, 0, 4, nullptr, nullptr});
  // The seventh value is the rating. It is 4 where the outcome helper uses 3, so the query below
  // shows that the value was taken from its own position.
  Json log_id = app.ok("apply_review", {{"cardId", card}, {"outcome", positional}});
  const std::string where = " FROM review_logs WHERE id = '" + log_id.get<std::string>() + "'";
  // The SQL expression yields 1 only when both columns are NULL, so one query checks the two
  // optional fields.
  EXPECT_EQ(testing::query_int(app.state(), "SELECT elapsed_ms IS NULL AND fsrs_log IS NULL" + where), 1);
  EXPECT_EQ(testing::query_int(app.state(), "SELECT rating" + where), 4);
  Json extra = outcome(10);
  extra["label"] = "ignored";
  // Removing the keys covers the other way to leave out an optional field; the array above sent
  // them as null.
  extra.erase("elapsedMs");
  extra.erase("fsrsLog");
  app.ok("apply_review", {{"cardId", card}, {"outcome", extra}});
  EXPECT_EQ(log_rows(app, card), 2);

  // Refused before the body runs: nothing is stored.
  const std::string refused[] = {
      R"({"cardId":"C","outcome":[2,10,3,5,1,0,4,null]})",
      R"({"cardId":"C","outcome":{"state":2,"state":3,"due":10,"stability":3,"difficulty":5,"reps":1,"lapses":0,"rating":3}})",
      R"({"cardId":"C","outcome":{"state":2,"due":10,"stability":3,"difficulty":5,"reps":1,"lapses":0,"rating":2.5}})",
      R"({"cardId":"C","outcome":{"state":2,"due":10,"stability":3,"difficulty":5,"reps":1,"lapses":0}})",
  };
  // The cases are an array of eight values instead of nine, a repeated state key, a fractional
  // rating and a missing rating. They are sent as text because a Json object could not hold the
  // repeated key. The loop copies each body, since the placeholder is replaced in it.
  for (std::string body : refused) {
    // The three characters replaced are the letter with its quotes. Using the id of an existing
    // card leaves the outcome as the only reason for a refusal.
    body.replace(body.find("\"C\""), 3, "\"" + card + "\"");
    Reply reply = app.call_text("apply_review", body);
    EXPECT_EQ(reply.kind, Reply::Kind::Rejection) << body;
    // This wording names the argument and the command. The field readers in the command body word
    // their refusals differently, for example "rating must be an integer", so the match shows that
    // the body was not reached.
    EXPECT_NE(reply.rejection.find("invalid args `outcome` for command `apply_review`"), std::string::npos)
        << reply.rejection;
  }
  // Still the two rows of the accepted calls above.
  EXPECT_EQ(log_rows(app, card), 2);

  // No state row: nothing stored. A deleted card still takes ratings but has
  // no readable state.
  EXPECT_EQ(app.rejected("apply_review", {{"cardId", "ghost"}, {"outcome", outcome(1)}}),
            "not found: review state for card ghost");
  // The snapshot is valid in itself, so the refusal comes from the card having no state row.
  EXPECT_EQ(app.rejected("revert_review", {{"cardId", "ghost"}, {"previous", Json::array({0, 1, 0, 0, 0, 0, nullptr})},
                                           {"logId", "x"}}),
            "not found: review state for card ghost");
  // A rating that finds no state must not leave a log row behind.
  EXPECT_EQ(testing::query_int(app.state(), "SELECT count(*) FROM review_logs WHERE card_id = 'ghost'"), 0);
  CardRow gone{notebook};
  // The deletion is only a mark on the card. Its row and its review state stay in the tables,
  // which is why the rating below is still accepted.
  gone.deleted_at = 5;
  std::string deleted = testing::insert_card(app.state(), gone);
  EXPECT_TRUE(app.ok("apply_review", {{"cardId", deleted}, {"outcome", outcome(1)}}).is_string());
  EXPECT_EQ(app.rejected("get_review_state", {{"cardId", deleted}}), "not found: review state for card " + deleted);
}

TEST(ReviewChanges, Suspension) {
  TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  std::string card = testing::insert_card(app.state(), {notebook});
  // Each value is sent twice in a row. A command that toggled the flag would fail on the second
  // call.
  for (bool flag : {true, true, false, false}) {
    Json state = app.ok("set_review_suspended", {{"cardId", card}, {"suspended", flag}});
    EXPECT_EQ(state["suspended"], flag);
    EXPECT_EQ(state["cardId"], card);
  }
  // No command here writes a 2; the row is altered directly to show that a nonzero value other
  // than 1 also reads as suspended.
  testing::exec_sql(app.state(), "UPDATE review_states SET suspended = 2");
  EXPECT_EQ(app.ok("get_review_state", {{"cardId", card}})["suspended"], true);

  // Inserted after the update of all rows above, so this card's flag is still 0 and the check
  // below can tell whether the refused call wrote anything.
  CardRow gone{notebook};
  gone.deleted_at = 5;
  std::string deleted = testing::insert_card(app.state(), gone);
  EXPECT_EQ(app.rejected("set_review_suspended", {{"cardId", deleted}, {"suspended", true}}),
            "not found: review state for card " + deleted);
  EXPECT_EQ(testing::query_int(app.state(), "SELECT suspended FROM review_states WHERE card_id = '" + deleted + "'"), 0);
  EXPECT_EQ(app.rejected("set_review_suspended", {{"cardId", "ghost"}, {"suspended", false}}),
            "not found: review state for card ghost");
}

// Returns the ids in the order of the reply, so callers check sorting as well as membership.
std::vector<std::string> due_ids(TestApp& app, const Json& args) {
  std::vector<std::string> ids;
  for (const Json& due : app.ok("list_due_cards", args)) {
    EXPECT_EQ(due.begin().key(), "card");
    // Each entry joins a card with a review state; this catches a state attached to the wrong
    // card.
    EXPECT_EQ(due["card"]["id"], due["review"]["cardId"]);
    ids.push_back(due["card"]["id"].get<std::string>());
  }
  return ids;
}

TEST(DueCards, ByNotebookAndTagWithoutSuspendedOrDeletedCards) {
  TestApp app;
  std::string a = testing::insert_notebook(app.state(), "A");
  std::string b = testing::insert_notebook(app.state(), "B");
  auto card = [&](const std::string& notebook, int64_t due, bool suspended = false, bool deleted = false,
                  bool group = false) {
    CardRow row{notebook};
    row.due = due;
    row.suspended = suspended;
    row.is_group = group;
    if (deleted) row.deleted_at = 1;
    return testing::insert_card(app.state(), row);
  };
  // Due at 300 and created before the card of notebook B due at 200. The expected order of b_due
  // before a_due therefore shows sorting by due time, not by creation.
  std::string a_due = card(a, 300);
  std::string a_later = card(a, kFarFuture);
  // The suspended and the deleted card are due at 100, earlier than both expected cards, so either
  // one would head the list if it were not left out.
  std::string a_suspended = card(a, 100, true);
  std::string a_deleted = card(a, 100, false, true);
  // Starts out suspended. With a due time of 50 it must lead the list of its notebook once it is
  // resumed at the end of the test.
  std::string a_group = card(a, 50, true, false, true);
  std::string b_due = card(b, 200);
  std::string t = testing::insert_tag(app.state(), "physics");
  std::string quiet = testing::insert_tag(app.state(), "quiet");
  // The tag also goes on the three cards that must not appear, so the tag filter and the deck
  // count have something to exclude. The group card stays untagged.
  for (const std::string& id : {a_due, b_due, a_suspended, a_deleted, a_later}) testing::tag_card(app.state(), id, t);
  // This tag's only card is suspended, so it has a card but none that is due.
  testing::tag_card(app.state(), a_suspended, quiet);

  using Ids = std::vector<std::string>;
  struct Case {
    Json args;
    Ids ids;
  };
  // Absent and null filters both mean no restriction, two filters must both match, and an unknown
  // notebook gives an empty list instead of a refusal.
  const Case cases[] = {
      {Json::object(), {b_due, a_due}},
      {{{"notebookId", nullptr}, {"tagId", nullptr}}, {b_due, a_due}},
      {{{"notebookId", a}}, {a_due}},
      {{{"tagId", t}}, {b_due, a_due}},
      {{{"notebookId", a}, {"tagId", t}}, {a_due}},
      {{{"notebookId", "nowhere"}}, {}},
      {{{"tagId", quiet}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(due_ids(app, c.args), c.ids) << c.args.dump();

  Json first = app.ok("list_due_cards", {{"notebookId", a}})[0];
  EXPECT_EQ(first["card"]["notebookId"], a);
  EXPECT_EQ(first["review"]["due"], 300);
  EXPECT_EQ(first["review"]["lastReview"], nullptr);

  // Only "physics" has due cards; a tag whose cards are all suspended is absent.
  EXPECT_EQ(app.ok("list_tag_decks"), Json::array({{{"tagId", t}, {"name", "physics"}, {"dueCount", 2}}}));

  // A group card joins once it is unsuspended.
  app.ok("set_review_suspended", {{"cardId", a_group}, {"suspended", false}});
  // Due 50 comes before due 300.
  EXPECT_EQ(due_ids(app, {{"notebookId", a}}), (Ids{a_group, a_due}));
}

TEST(DueCards, ListIsCappedButCountsAreNot) {
  TestApp app;
  std::string notebook = testing::insert_notebook(app.state(), "N");
  // The tags are created in neither alphabetical nor reverse order, so a deck list that merely
  // followed creation would not match the expected one.
  std::string tag_b = testing::insert_tag(app.state(), "banana");
  std::string tag_a = testing::insert_tag(app.state(), "apple");
  std::string tag_c = testing::insert_tag(app.state(), "cherry");
  std::vector<std::string> cards;
  for (int i = 0; i < 250; ++i) {
    CardRow row{notebook};
    // Due times run from 1000 to 1249, all long past, and each is unique, so the order of the list
    // is fully determined.
    row.due = 1000 + i;
    cards.push_back(testing::insert_card(app.state(), row));
  }
  // Cards 0 to 2 get banana and cards 10 to 12 get apple, giving equal counts. Banana is both
  // created first and due first, so only the name can put apple ahead of it.
  for (int i = 0; i < 3; ++i) {
    testing::tag_card(app.state(), cards[i], tag_b);
    testing::tag_card(app.state(), cards[10 + i], tag_a);
  }
  for (int i = 0; i < 5; ++i) testing::tag_card(app.state(), cards[20 + i], tag_c);

  Json due = app.ok("list_due_cards");
  // The cap keeps the cards due earliest: 1000 to 1199 are listed and the fifty from 1200 to 1249
  // are cut.
  ASSERT_EQ(due.size(), 200u);
  EXPECT_EQ(due[0]["review"]["due"], 1000);
  EXPECT_EQ(due[199]["review"]["due"], 1199);
  // The statistics count past the cap, so dueNow can be larger than the list the page receives.
  EXPECT_EQ(app.ok("review_stats")["dueNow"], 250);

  std::vector<std::pair<std::string, int64_t>> decks;
  for (const Json& deck : app.ok("list_tag_decks")) decks.emplace_back(deck["name"], deck["dueCount"]);
  // The larger count comes first, then the name decides between equal counts.
  EXPECT_EQ(decks, (std::vector<std::pair<std::string, int64_t>>{{"cherry", 5}, {"apple", 3}, {"banana", 3}}));
}

TEST(ReviewStats, EmptyLibrary) {
  TestApp app;
  // With no data each key is still present, and the forecast keeps its seven entries as zeros
  // instead of shrinking to an empty array.
  EXPECT_EQ(app.ok("review_stats"), Json({{"dueNow", 0},
                                          {"reviewedToday", 0},
                                          {"streakDays", 0},
                                          {"forecast", Json::array({0, 0, 0, 0, 0, 0, 0})}}));
}

}  // namespace
}  // namespace stackmere
