// Spaced-repetition records: each card's review state and the review log.
// The page's scheduler computes every new state; this module stores it as
// given (no range checks), stamps ratings with the backend's clock, undoes a
// rating from the page's snapshot, and reads the due lists, tag decks and
// statistics. Every change runs in one transaction.
//
// The due rule, shared by every list and count here: a card is due by T when
// it is live, its state is not suspended and its `due` is at most T.
// Statistics count UTC days.
//
// Not here: creating state rows (they are inserted with their card by the
// card repository), scheduling (the page).
//
// Threading: every function takes the open connection and must be called
// while holding the database mutex; none locks on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/cards.h"

namespace stackmere::repo {

// The state columns, after the table alias `rs`, in review_state_from_row order.
inline constexpr char REVIEW_COLUMNS[] =
    "rs.card_id, rs.state, rs.due, rs.stability, rs.difficulty, rs.reps, rs.lapses, rs.last_review, rs.suspended";

// At most this many cards per due list.
inline constexpr int kDueListLimit = 200;
inline constexpr int kForecastDays = 7;

// Persisted: `state` 0 New, 1 Learning, 2 Review, 3 Relearning; ratings 1 Again,
// 2 Hard, 3 Good, 4 Easy. Stored as the page sends them, never checked.
struct ReviewState {
  std::string card_id;
  int64_t state = 0;
  int64_t due = 0;
  double stability = 0;
  double difficulty = 0;
  int64_t reps = 0;
  int64_t lapses = 0;
  std::optional<int64_t> last_review;
  bool suspended = false;  // any non-zero stored value
};

// The page's new state after one rating.
struct ReviewOutcome {
  int64_t state = 0;
  int64_t due = 0;
  double stability = 0;
  double difficulty = 0;
  int64_t reps = 0;
  int64_t lapses = 0;
  int64_t rating = 0;
  std::optional<int64_t> elapsed_ms;
  std::optional<std::string> fsrs_log;  // the scheduler's own JSON; stored, never read
};

// A card's state before a rating, as the page remembered it.
struct ReviewSnapshot {
  int64_t state = 0;
  int64_t due = 0;
  double stability = 0;
  double difficulty = 0;
  int64_t reps = 0;
  int64_t lapses = 0;
  std::optional<int64_t> last_review;
};

struct DueCard {
  Card card;
  ReviewState review;
};

struct TagDeck {
  std::string tag_id;
  std::string name;
  int64_t due_count = 0;
};

struct ReviewStats {
  int64_t due_now = 0;
  int64_t reviewed_today = 0;
  int64_t streak_days = 0;
  std::array<int64_t, kForecastDays> forecast{};  // index 0: the current UTC day
};

// Reads nine columns from `first` (0 alone, 20 after the card columns). A
// value of the wrong storage class is a Database error naming the column.
Result<ReviewState> review_state_from_row(const db::Statement& row, int first);

// Stores one rating in one transaction: the state's six scheduler fields from
// the outcome and `last_review` = now (suspension untouched, live or deleted
// card alike), then a log row with the same time. Returns the new log id. No
// state row: NotFound "review state for card {id}", nothing stored.
Result<std::string> record_review(db::Connection& conn, const std::string& card_id, const ReviewOutcome& outcome);

// Undoes a rating in one transaction: writes the snapshot's seven fields back
// (suspension untouched) and deletes the log row `log_id` of this card, if it
// exists. No state row: NotFound as above, nothing changed.
Status undo_review(db::Connection& conn, const std::string& card_id, const ReviewSnapshot& snapshot,
                   const std::string& log_id);

// The state of a live card. No state or a deleted card: NotFound as above.
Result<ReviewState> load_review_state(db::Connection& conn, const std::string& card_id);

// Sets or clears suspension of a live card's state and answers the state
// after the change. No state or a deleted card: NotFound as above.
Result<ReviewState> set_suspended(db::Connection& conn, const std::string& card_id, bool suspended);

// At most 200 cards due by `now`, earliest due first, narrowed to a notebook
// and/or a tag when given. Unknown ids give an empty list.
Result<std::vector<DueCard>> list_due_card_rows(db::Connection& conn, const std::optional<std::string>& notebook_id,
                                                const std::optional<std::string>& tag_id, int64_t now);

// Every tag with cards due by `now`, most due first, equal counts by name.
Result<std::vector<TagDeck>> count_due_by_tag(db::Connection& conn, int64_t now);

// Due now, reviewed today, the day streak and the seven-day forecast, over
// UTC days of 86,400,000 ms.
Result<ReviewStats> compute_review_stats(db::Connection& conn, int64_t now);

// The streak: consecutive days with reviews ending today, or ending yesterday
// when today has none yet. `days_desc` holds distinct day numbers, newest
// first. Pure.
int64_t streak_days(const std::vector<int64_t>& days_desc, int64_t today);

// The page's JSON forms, keys in declaration order.
Json review_state_to_json(const ReviewState& state);
Json due_card_to_json(const DueCard& due);
Json tag_deck_to_json(const TagDeck& deck);
Json review_stats_to_json(const ReviewStats& stats);

}  // namespace stackmere::repo
