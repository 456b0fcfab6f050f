// Implementation of the review records; see review.h.
#include "repo/review.h"

#include "base/ids.h"
#include "base/saturating.h"
#include "repo/activity_days.h"
#include "repo/column_reads.h"
#include "repo/real_column.h"
#include "repo/record_json.h"
#include "repo/review_due_index.h"
#include "repo/review_log_days.h"
#include "repo/review_log_time_index.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

constexpr int64_t kForecastWindowMs = kDayMs * kForecastDays;

AppError no_review_state(const std::string& card_id) { return AppError::not_found("review state for card " + card_id); }

int64_t floor_mod(int64_t a, int64_t b) {
  int64_t r = a % b;
  return r < 0 ? r + b : r;
}

// The six scheduler fields and last_review of one card's state.
Status write_state_fields(db::Connection& conn, const std::string& card_id, int64_t state, int64_t due,
                          double stability, double difficulty, int64_t reps, int64_t lapses,
                          std::optional<int64_t> last_review) {
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE review_states SET state = ?2, due = ?3, stability = ?4, difficulty = ?5, "
                            "reps = ?6, lapses = ?7, last_review = ?8 WHERE card_id = ?1"));
  SM_TRY(update.bind(1, card_id)
             .bind(2, state)
             .bind(3, due)
             .bind(4, stability)
             .bind(5, difficulty)
             .bind(6, reps)
             .bind(7, lapses)
             .bind(8, last_review)
             .run());
  if (conn.changes() == 0) return no_review_state(card_id);
  return {};
}

Result<int64_t> count_one(db::Connection& conn, const std::string& sql, int64_t param) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  SM_TRY(stmt.bind(1, param).step_row());
  return read_int(stmt, 0);
}

}  // namespace

Result<ReviewState> review_state_from_row(const db::Statement& row, int first) {
  ReviewState s;
  SM_TRY_ASSIGN(s.card_id, read_text(row, first));
  SM_TRY_ASSIGN(s.state, read_int(row, first + 1));
  SM_TRY_ASSIGN(s.due, read_int(row, first + 2));
  SM_TRY_ASSIGN(s.stability, read_real(row, first + 3));
  SM_TRY_ASSIGN(s.difficulty, read_real(row, first + 4));
  SM_TRY_ASSIGN(s.reps, read_int(row, first + 5));
  SM_TRY_ASSIGN(s.lapses, read_int(row, first + 6));
  SM_TRY_ASSIGN(s.last_review, read_opt_int(row, first + 7));
  SM_TRY_ASSIGN(int64_t suspended, read_int(row, first + 8));
  s.suspended = suspended != 0;
  return s;
}

Result<std::string> record_review(db::Connection& conn, const std::string& card_id, const ReviewOutcome& o) {
  const int64_t now = now_millis();
  std::string log_id = new_uuid_v7();
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(write_state_fields(conn, card_id, o.state, o.due, o.stability, o.difficulty, o.reps, o.lapses, now));
  // Persisted: the columns of review_logs.
  SM_TRY_ASSIGN(db::Statement insert,
                conn.cached("INSERT INTO review_logs (id, card_id, rating, reviewed_at, elapsed_ms, fsrs_log) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  SM_TRY(insert.bind(1, log_id)
             .bind(2, card_id)
             .bind(3, o.rating)
             .bind(4, now)
             .bind(5, o.elapsed_ms)
             .bind(6, o.fsrs_log)
             .run());
  SM_TRY(tx.commit());
  return log_id;
}

Status undo_review(db::Connection& conn, const std::string& card_id, const ReviewSnapshot& s,
                   const std::string& log_id) {
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(write_state_fields(conn, card_id, s.state, s.due, s.stability, s.difficulty, s.reps, s.lapses,
                            s.last_review));
  SM_TRY_ASSIGN(db::Statement remove, conn.cached("DELETE FROM review_logs WHERE id = ?1 AND card_id = ?2"));
  SM_TRY(remove.bind(1, log_id).bind(2, card_id).run());
  return tx.commit();
}

Result<ReviewState> load_review_state(db::Connection& conn, const std::string& card_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(std::string("SELECT ") + REVIEW_COLUMNS +
                                                " FROM review_states rs JOIN cards c ON c.id = rs.card_id "
                                                "WHERE rs.card_id = ?1 AND c.deleted_at IS NULL"));
  SM_TRY_ASSIGN(bool row, stmt.bind(1, card_id).step());
  if (!row) return no_review_state(card_id);
  return review_state_from_row(stmt, 0);
}

Result<ReviewState> set_suspended(db::Connection& conn, const std::string& card_id, bool suspended) {
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE review_states SET suspended = ?2 WHERE card_id = ?1 "
                            "AND EXISTS (SELECT 1 FROM cards WHERE id = ?1 AND deleted_at IS NULL)"));
  SM_TRY(update.bind(1, card_id).bind(2, suspended).run());
  if (conn.changes() == 0) return no_review_state(card_id);
  return load_review_state(conn, card_id);
}

namespace {

// The due list's statement for the filters given: a range of the review due
// index in due order (by notebook when one is given), or the due rows of the
// tag's cards, sorted; then each listed card by its id and its state by the
// rowid the index keeps (a REPLACE, the one write that gives a state a new
// rowid, refreshes its row; the id is matched too, so no other card's state
// could ever be shown). The plain join went through every due state of the
// library, looking each card up to test its notebook and tags, whenever the
// filter left fewer than a list.
std::string due_list_sql(bool by_notebook, bool by_tag) {
  std::string sql = std::string("SELECT ") + CARD_COLUMNS + ", " + REVIEW_COLUMNS + " FROM ";
  sql += by_tag ? "review_due_tags t JOIN review_due_index d ON d.card_id = t.card_id" : "review_due_index d";
  sql += " JOIN cards ON cards.id = d.card_id"
         " JOIN review_states rs ON rs.rowid = d.state_rowid AND rs.card_id = d.card_id WHERE ";
  sql += by_tag ? "t.tag_id = ?3 AND t.due <= ?1" : "d.due <= ?1";
  if (by_notebook) sql += " AND d.notebook_id = ?2";
  return sql + " ORDER BY d.due, d.state_rowid LIMIT " + std::to_string(kDueListLimit);
}

Result<std::vector<DueCard>> due_cards_in_snapshot(db::Connection& conn, const std::optional<std::string>& notebook_id,
                                                   const std::optional<std::string>& tag_id, int64_t now) {
  SM_TRY(ensure_review_due_index(conn));
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(due_list_sql(notebook_id.has_value(), tag_id.has_value())));
  stmt.bind(1, now);
  if (notebook_id) stmt.bind(2, *notebook_id);
  if (tag_id) stmt.bind(3, *tag_id);
  std::vector<DueCard> due;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(Card card, card_from_row(stmt));
    SM_TRY_ASSIGN(ReviewState state, review_state_from_row(stmt, kCardColumnCount));
    due.push_back({std::move(card), std::move(state)});
  }
  return due;
}

}  // namespace

Result<std::vector<DueCard>> list_due_card_rows(db::Connection& conn, const std::optional<std::string>& notebook_id,
                                                const std::optional<std::string>& tag_id, int64_t now) {
  return read_through_mirrors(conn, [&] { return due_cards_in_snapshot(conn, notebook_id, tag_id, now); });
}

namespace {

Result<std::vector<TagDeck>> count_due_by_tag_in_snapshot(db::Connection& conn, int64_t now) {
  SM_TRY(ensure_review_due_index(conn));
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("SELECT t.id, t.name, due.n FROM (SELECT tag_id, count(*) AS n FROM review_due_tags "
                            "WHERE due <= ?1 GROUP BY tag_id) due JOIN tags t ON t.id = due.tag_id "
                            "ORDER BY due.n DESC, t.name"));
  stmt.bind(1, now);
  std::vector<TagDeck> decks;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    TagDeck deck;
    SM_TRY_ASSIGN(deck.tag_id, read_text(stmt, 0));
    SM_TRY_ASSIGN(deck.name, read_text(stmt, 1));
    SM_TRY_ASSIGN(deck.due_count, read_int(stmt, 2));
    decks.push_back(std::move(deck));
  }
  return decks;
}

}  // namespace

Result<std::vector<TagDeck>> count_due_by_tag(db::Connection& conn, int64_t now) {
  return read_through_mirrors(conn, [&] { return count_due_by_tag_in_snapshot(conn, now); });
}

int64_t streak_days(const std::vector<int64_t>& days_desc, int64_t today) {
  int64_t expected = today;
  int64_t count = 0;
  for (int64_t day : days_desc) {
    if (day == expected) {
      ++count;
      --expected;
    } else if (count == 0 && day == today - 1) {
      count = 1;
      expected = today - 2;
    } else {
      break;
    }
  }
  return count;
}

namespace {

// Adds `day` to the streak walk's days (newest first) and answers whether the
// walk goes on: the first day found is today or yesterday, each next one the
// day before the last.
bool walk_on(std::vector<int64_t>& days, int64_t day, int64_t today) {
  const bool continues = days.empty() ? (day == today || day == today - 1) : day == days.back() - 1;
  days.push_back(day);
  return continues;
}

// Today's reviews and the days with reviews, newest first, as far as the
// streak walk goes (after the newest day, each next one while it is the day
// before the last, then the one that ends the run), from the review log days.
// A log on day d has a time of at least d days' milliseconds, so the logs from
// today's start on are those of today and later days.
Status count_reviews_by_day(db::Connection& conn, int64_t today, int64_t& reviewed_today, std::vector<int64_t>& days) {
  SM_TRY_ASSIGN(reviewed_today,
                count_one(conn, "SELECT coalesce(sum(reviews), 0) FROM review_log_days WHERE day >= ?1",
                          today));
  SM_TRY_ASSIGN(db::Statement days_stmt,
                conn.cached("SELECT day FROM review_log_days ORDER BY day DESC"));
  while (true) {
    SM_TRY_ASSIGN(bool row, days_stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(int64_t day, read_int(days_stmt, 0));
    if (!walk_on(days, day, today)) break;
  }
  return {};
}

// The same from the log times, for a library with a log whose time is not an
// integer: such a time compares with the day's start as SQLite compares mixed
// types, and one the walk meets is an error. Each day is one seek in the time
// index for the latest review before the last day found. Day numbers use floor
// division, like the day start, so a time before the epoch lands on its own
// day rather than on day 0.
Status count_reviews_by_time(db::Connection& conn, int64_t day_start, int64_t today, int64_t& reviewed_today,
                             std::vector<int64_t>& days) {
  SM_TRY(ensure_review_log_time_index(conn));
  SM_TRY_ASSIGN(reviewed_today,
                count_one(conn, "SELECT count(*) FROM review_log_times WHERE reviewed_at >= ?1", day_start));
  SM_TRY_ASSIGN(db::Statement latest_stmt,
                conn.cached("SELECT reviewed_at FROM review_log_times WHERE reviewed_at <= ?1 "
                            "ORDER BY reviewed_at DESC LIMIT 1"));
  __int128 before = INT64_MAX;
  while (before >= INT64_MIN) {
    latest_stmt.reset();
    latest_stmt.bind(1, static_cast<int64_t>(before));
    SM_TRY_ASSIGN(bool row, latest_stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(int64_t reviewed_at, read_int(latest_stmt, 0));
    const int64_t day = floor_div(reviewed_at, kDayMs);
    if (!walk_on(days, day, today)) break;
    before = static_cast<__int128>(day) * kDayMs - 1;
  }
  return {};
}

Result<ReviewStats> compute_review_stats_in_snapshot(db::Connection& conn, int64_t now) {
  SM_TRY(ensure_review_due_index(conn));
  ReviewStats stats;
  SM_TRY_ASSIGN(stats.due_now, count_one(conn,
                                         "SELECT count(*) FROM review_due_index WHERE due <= ?1",
                                         now));

  const int64_t day_start = now - floor_mod(now, kDayMs);
  const int64_t today = day_start / kDayMs;
  SM_TRY(ensure_review_log_days(conn));
  SM_TRY_ASSIGN(int64_t odd_days, count_one(conn, "SELECT count(*) FROM review_log_days WHERE day = ?1", kOddLogsDay));
  std::vector<int64_t> days;
  if (odd_days > 0) {
    SM_TRY(count_reviews_by_time(conn, day_start, today, stats.reviewed_today, days));
  } else {
    SM_TRY(count_reviews_by_day(conn, today, stats.reviewed_today, days));
  }
  stats.streak_days = streak_days(days, today);

  SM_TRY_ASSIGN(db::Statement due_stmt, conn.cached("SELECT due FROM review_due_index WHERE due < ?1"));
  due_stmt.bind(1, saturating_add(day_start, kForecastWindowMs));
  while (true) {
    SM_TRY_ASSIGN(bool row, due_stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(int64_t due, read_int(due_stmt, 0));
    // Overdue and later-today both land in 0; the difference is formed wide
    // so an extreme stored due cannot overflow.
    __int128 bucket = (static_cast<__int128>(due) - day_start) / kDayMs;
    if (bucket < 1) bucket = 0;
    if (bucket > kForecastDays - 1) bucket = kForecastDays - 1;
    ++stats.forecast[static_cast<size_t>(bucket)];
  }
  return stats;
}

}  // namespace

Result<ReviewStats> compute_review_stats(db::Connection& conn, int64_t now) {
  return read_through_mirrors(conn, [&] { return compute_review_stats_in_snapshot(conn, now); });
}

Json review_state_to_json(const ReviewState& s) {
  // Page contract: ReviewState keys in this order.
  Json out = Json::object();
  append_field(out, "cardId", s.card_id);
  append_field(out, "state", s.state);
  append_field(out, "due", s.due);
  append_field(out, "stability", json_number(s.stability));
  append_field(out, "difficulty", json_number(s.difficulty));
  append_field(out, "reps", s.reps);
  append_field(out, "lapses", s.lapses);
  append_field(out, "lastReview", s.last_review ? Json(*s.last_review) : Json(nullptr));
  append_field(out, "suspended", s.suspended);
  return out;
}

Json due_card_to_json(const DueCard& due) {
  Json out = Json::object();
  append_field(out, "card", card_to_json(due.card));
  append_field(out, "review", review_state_to_json(due.review));
  return out;
}

Json tag_deck_to_json(const TagDeck& deck) {
  Json out = Json::object();
  append_field(out, "tagId", deck.tag_id);
  append_field(out, "name", deck.name);
  append_field(out, "dueCount", deck.due_count);
  return out;
}

Json review_stats_to_json(const ReviewStats& stats) {
  Json out = Json::object();
  append_field(out, "dueNow", stats.due_now);
  append_field(out, "reviewedToday", stats.reviewed_today);
  append_field(out, "streakDays", stats.streak_days);
  append_field(out, "forecast", Json(stats.forecast));
  return out;
}

}  // namespace stackmere::repo
