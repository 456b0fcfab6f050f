// The review family's rows: spaced-repetition reviews, due cards and
// statistics.
// The rows sit here, beside the family's bodies (commands/review*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/review.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

constexpr FieldSpec kReviewOutcomeFields[] = {
    {"state", T::Integer, kReq},      {"due", T::Integer, kReq},  {"stability", T::Number, kReq},
    {"difficulty", T::Number, kReq},  {"reps", T::Integer, kReq}, {"lapses", T::Integer, kReq},
    {"rating", T::Integer, kReq},     {"elapsedMs", T::Integer, kOpt}, {"fsrsLog", T::String, kOpt},
};
constexpr RecordSchema kReviewOutcome{"ReviewOutcome", kReviewOutcomeFields};

constexpr FieldSpec kReviewSnapshotFields[] = {
    {"state", T::Integer, kReq},     {"due", T::Integer, kReq},  {"stability", T::Number, kReq},
    {"difficulty", T::Number, kReq}, {"reps", T::Integer, kReq}, {"lapses", T::Integer, kReq},
    {"lastReview", T::Integer, kOpt},
};
constexpr RecordSchema kReviewSnapshot{"ReviewSnapshot", kReviewSnapshotFields};

}  // namespace

std::vector<CommandSpec> review_command_rows() {
  return {
      {"apply_review", CommandKind::Sync, {req("cardId", T::String), record("outcome", kReviewOutcome)}, kInjectState, DbLock::Whole, apply_review, "string",
       "Stores a review outcome for a card and answers the new review-log id."},
      {"get_review_state", CommandKind::Sync, {req("cardId", T::String)}, kInjectState, DbLock::Whole, get_review_state, "ReviewState",
       "Answers a card's review state."},
      {"list_due_cards", CommandKind::Sync, {opt("notebookId", T::String), opt("tagId", T::String)}, kInjectState, DbLock::Whole, list_due_cards, {"DueCard", true},
       "Lists the cards due for review, by notebook or tag."},
      {"list_tag_decks", CommandKind::Sync, {}, kInjectState, DbLock::Whole, list_tag_decks, {"TagDeck", true},
       "Lists the tags that have due cards."},
      {"revert_review", CommandKind::Sync, {req("cardId", T::String), record("previous", kReviewSnapshot), req("logId", T::String)}, kInjectState, DbLock::Whole, revert_review, "null",
       "Undoes a review: restores the earlier state and drops the log row."},
      {"review_stats", CommandKind::Sync, {}, kInjectState, DbLock::Whole, review_stats, "ReviewStats",
       "Answers the review statistics."},
      {"set_review_suspended", CommandKind::Sync, {req("cardId", T::String), req("suspended", T::Boolean)}, kInjectState, DbLock::Whole, set_review_suspended, "ReviewState",
       "Suspends or resumes a card's reviews."},
  };
}

}  // namespace stackmere::commands
