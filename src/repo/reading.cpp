// Implementation of reading sessions and the activity figures; see reading.h.
// Three queries per range (sessions, cards, reviews) over indexed time
// columns; grouping happens in ordered maps, so only the books need sorting.
#include "repo/reading.h"

#include <algorithm>
#include <map>

#include "base/ids.h"
#include "base/saturating.h"
#include "base/unicode_text.h"
#include "repo/activity_days.h"
#include "repo/card_origin_index.h"
#include "repo/column_reads.h"
#include "repo/real_column.h"
#include "repo/record_json.h"
#include "repo/temp_mirror.h"

namespace stackmere::repo {

namespace {

// Where the activity reads review times: the connection's log time index when
// it has one, else the logs themselves in stored order. The file has no index
// on review time, and the review statistics no longer build the time index
// (they keep a count per day), so building it here would put a read of every
// log and a sort of all their times on the activity screen's first answer;
// one pass over the logs' times costs a fraction of that. The two give the
// same rows, in another order, which the counts do not depend on.
Result<std::string> review_times_source(db::Connection& conn) {
  SM_TRY_ASSIGN(bool indexed, has_temp_mirror(conn, "review_log_times"));
  return std::string(indexed ? "review_log_times" : "main.review_logs NOT INDEXED");
}

// The first `limit` scalar values of `s`.
std::string first_chars(const std::string& s, size_t limit) {
  size_t i = 0;
  for (size_t n = 0; n < limit && i < s.size(); ++n) text::next_code_point(s, i);
  return s.substr(0, i);
}

// Book entries keyed by document id; none (removed documents) sorts first.
using BookMap = std::map<std::optional<std::string>, ActivityBook>;

ActivityBook& book_entry(BookMap& books, const std::optional<std::string>& document_id,
                         const std::optional<std::string>& title) {
  auto it = books.find(document_id);
  if (it != books.end()) return it->second;
  ActivityBook book;
  book.document_id = document_id;
  book.title = document_id && title ? *title : kRemovedSourceTitle;
  return books.emplace(document_id, std::move(book)).first->second;
}

// Fills `books` (and `days`, when given) from the sessions and cards of the
// time range.
Status gather(db::Connection& conn, int64_t day_offset_ms, const TimeRange& range, BookMap& books,
              std::map<int64_t, ActivityDay>* days) {
  auto day_entry = [&](int64_t t) -> ActivityDay& {
    int64_t day = activity_day(t, day_offset_ms);
    ActivityDay& entry = (*days)[day];
    entry.day = day;
    return entry;
  };

  SM_TRY_ASSIGN(db::Statement sessions,
                conn.cached("SELECT s.document_id, d.title, s.started_at, s.active_ms, s.listened_ms, s.pages_read "
                            "FROM reading_sessions s LEFT JOIN documents d ON d.id = s.document_id "
                            "WHERE s.started_at >= ?1 AND s.started_at <= ?2"));
  sessions.bind(1, range.first).bind(2, range.last);
  while (true) {
    SM_TRY_ASSIGN(bool row, sessions.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::optional<std::string> document_id, read_opt_text(sessions, 0));
    SM_TRY_ASSIGN(std::optional<std::string> title, read_opt_text(sessions, 1));
    // Forgiving: one slice an old backup or a hand edit left odd counts as
    // empty, and the period's other figures still show.
    const int64_t started_at = read_whole_figure(sessions, 2);
    const int64_t active_ms = read_whole_figure(sessions, 3);
    const int64_t listened_ms = read_whole_figure(sessions, 4);
    const double pages = held_finite(read_figure(sessions, 5));
    if (days != nullptr) {
      ActivityDay& day = day_entry(started_at);
      day.active_ms = saturating_add(day.active_ms, active_ms);
      day.listened_ms = saturating_add(day.listened_ms, listened_ms);
      day.pages = saturating_add(day.pages, pages);
    }
    ActivityBook& book = book_entry(books, document_id, title);
    book.active_ms = saturating_add(book.active_ms, active_ms);
    book.listened_ms = saturating_add(book.listened_ms, listened_ms);
    book.pages = saturating_add(book.pages, pages);
  }

  // Live cards by creation time: a range of the card origin index, where
  // the file has no index on that column to read but the whole table.
  SM_TRY(ensure_card_origin_index(conn, MirrorUse::Read));
  SM_TRY_ASSIGN(db::Statement cards,
                conn.cached("SELECT k.document_id, d.title, k.created_at "
                            "FROM temp.card_origins k LEFT JOIN documents d ON d.id = k.document_id "
                            "WHERE k.deleted = 0 AND k.created_at >= ?1 AND k.created_at <= ?2"));
  cards.bind(1, range.first).bind(2, range.last);
  while (true) {
    SM_TRY_ASSIGN(bool row, cards.step());
    if (!row) break;
    SM_TRY_ASSIGN(std::optional<std::string> document_id, read_opt_text(cards, 0));
    SM_TRY_ASSIGN(std::optional<std::string> title, read_opt_text(cards, 1));
    SM_TRY_ASSIGN(int64_t created_at, read_int(cards, 2));
    if (days != nullptr) ++day_entry(created_at).cards;
    if (document_id) ++book_entry(books, document_id, title).cards;
  }
  return {};
}

std::vector<ActivityBook> sorted_books(BookMap& books) {
  std::vector<ActivityBook> out;
  out.reserve(books.size());
  for (auto& [key, book] : books) out.push_back(std::move(book));
  sort_activity_books(out);
  return out;
}

Json book_to_json(const ActivityBook& book) {
  Json out = Json::object();
  append_field(out, "documentId", json_text(book.document_id));
  append_field(out, "title", book.title);
  append_field(out, "activeMs", book.active_ms);
  append_field(out, "listenedMs", book.listened_ms);
  append_field(out, "pages", json_number(book.pages));
  append_field(out, "cards", book.cards);
  return out;
}

Json books_to_json(const std::vector<ActivityBook>& books) {
  Json out = Json::array();
  for (const ActivityBook& book : books) out.push_back(book_to_json(book));
  return out;
}

}  // namespace

Result<bool> store_reading_position(db::Connection& conn, const std::string& document_id,
                                    const std::string& notebook_id, const std::string& anchor) {
  SM_TRY_ASSIGN(db::Statement update,
                conn.cached("UPDATE documents SET reading_position = ?3 WHERE id = ?1 AND EXISTS "
                            "(SELECT 1 FROM notebook_documents nd WHERE nd.document_id = ?1 AND nd.notebook_id = ?2)"));
  SM_TRY(update.bind(1, document_id).bind(2, notebook_id).bind(3, anchor).run());
  return conn.changes() != 0;
}

Result<bool> clear_reading_position(db::Connection& conn, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement update, conn.cached("UPDATE documents SET reading_position = NULL WHERE id = ?1"));
  SM_TRY(update.bind(1, document_id).run());
  return conn.changes() != 0;
}

Status insert_reading_session(db::Connection& conn, const NewReadingSession& s) {
  if (s.active_ms <= 0 && s.listened_ms <= 0 && !(s.pages_read > 0)) return {};
  // Persisted: the columns of reading_sessions.
  SM_TRY_ASSIGN(db::Statement insert,
                conn.cached("INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms, "
                            "listened_ms, pages_read) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
  return insert.bind(1, new_uuid_v7())
      .bind(2, s.document_id)
      .bind(3, s.started_at)
      .bind(4, std::max(s.started_at, s.ended_at))
      .bind(5, std::max<int64_t>(s.active_ms, 0))
      .bind(6, std::max<int64_t>(s.listened_ms, 0))
      .bind(7, s.pages_read > 0 ? s.pages_read : 0.0)
      .run();
}

void sort_activity_books(std::vector<ActivityBook>& books) {
  // The time sum is compared in 128 bits so two saturated figures still order.
  std::stable_sort(books.begin(), books.end(), [](const ActivityBook& a, const ActivityBook& b) {
    __int128 time_a = static_cast<__int128>(a.active_ms) + a.listened_ms;
    __int128 time_b = static_cast<__int128>(b.active_ms) + b.listened_ms;
    if (time_a != time_b) return time_a > time_b;
    if (a.cards != b.cards) return a.cards > b.cards;
    return a.title < b.title;  // std::string compares bytes as unsigned char
  });
}

namespace {

Result<ReadingActivity> activity_in_snapshot(db::Connection& conn, int64_t day_offset_ms, int64_t from_day,
                                             int64_t to_day) {
  ReadingActivity activity;
  std::optional<TimeRange> range = activity_window(from_day, to_day, day_offset_ms);
  if (!range) return activity;

  BookMap books;
  std::map<int64_t, ActivityDay> days;
  SM_TRY(gather(conn, day_offset_ms, *range, books, &days));

  SM_TRY_ASSIGN(std::string source, review_times_source(conn));
  SM_TRY_ASSIGN(db::Statement reviews,
                conn.cached("SELECT reviewed_at FROM " + source + " WHERE reviewed_at >= ?1 AND reviewed_at <= ?2"));
  reviews.bind(1, range->first).bind(2, range->last);
  while (true) {
    SM_TRY_ASSIGN(bool row, reviews.step());
    if (!row) break;
    SM_TRY_ASSIGN(int64_t reviewed_at, read_int(reviews, 0));
    int64_t day = activity_day(reviewed_at, day_offset_ms);
    ActivityDay& entry = days[day];
    entry.day = day;
    ++entry.reviews;
  }

  activity.days.reserve(days.size());
  for (auto& [day, entry] : days) activity.days.push_back(entry);
  activity.books = sorted_books(books);
  return activity;
}

}  // namespace

Result<ReadingActivity> aggregate_reading_activity(db::Connection& conn, int64_t day_offset_ms, int64_t from_day,
                                                   int64_t to_day) {
  return read_through_mirrors(conn, [&] { return activity_in_snapshot(conn, day_offset_ms, from_day, to_day); });
}

namespace {

Result<ReadingDayDetail> day_detail_in_snapshot(db::Connection& conn, int64_t day_offset_ms, int64_t day) {
  ReadingDayDetail detail;
  std::optional<TimeRange> range = activity_window(day, day, day_offset_ms);
  if (!range) return detail;

  BookMap books;
  SM_TRY(gather(conn, day_offset_ms, *range, books, nullptr));
  detail.books = sorted_books(books);

  SM_TRY_ASSIGN(db::Statement excerpts,
                conn.cached("SELECT c.id, c.notebook_id, "
                            "COALESCE(NULLIF(trim(c.display_title), ''), NULLIF(trim(c.excerpt_text), ''), "
                            "NULLIF(trim(c.note_md), ''), 'Untitled card'), d.title, c.created_at "
                            "FROM temp.card_origins k JOIN cards c ON c.id = k.card_id "
                            "LEFT JOIN documents d ON d.id = c.document_id "
                            "WHERE k.deleted = 0 AND k.created_at >= ?1 AND k.created_at <= ?2 "
                            "ORDER BY k.created_at, k.card_id LIMIT ?3"));
  excerpts.bind(1, range->first).bind(2, range->last).bind(3, kDayDetailExcerpts);
  while (true) {
    SM_TRY_ASSIGN(bool row, excerpts.step());
    if (!row) break;
    ActivityExcerpt excerpt;
    SM_TRY_ASSIGN(excerpt.card_id, read_text(excerpts, 0));
    SM_TRY_ASSIGN(excerpt.notebook_id, read_text(excerpts, 1));
    SM_TRY_ASSIGN(std::string title, read_text(excerpts, 2));
    excerpt.title = first_chars(title, kActivityTitleChars);
    SM_TRY_ASSIGN(excerpt.source, read_opt_text(excerpts, 3));
    SM_TRY_ASSIGN(excerpt.created_at, read_int(excerpts, 4));
    detail.excerpts.push_back(std::move(excerpt));
  }

  SM_TRY_ASSIGN(std::string source, review_times_source(conn));
  SM_TRY_ASSIGN(db::Statement reviews,
                conn.cached("SELECT count(*) FROM " + source + " WHERE reviewed_at >= ?1 AND reviewed_at <= ?2"));
  SM_TRY(reviews.bind(1, range->first).bind(2, range->last).step_row());
  SM_TRY_ASSIGN(detail.reviews, read_int(reviews, 0));
  return detail;
}

}  // namespace

Result<ReadingDayDetail> collect_reading_day_detail(db::Connection& conn, int64_t day_offset_ms, int64_t day) {
  return read_through_mirrors(conn, [&] { return day_detail_in_snapshot(conn, day_offset_ms, day); });
}

Json reading_activity_to_json(const ReadingActivity& activity) {
  // Page contract: ReadingActivity {days, books}; ActivityDay and ActivityBook
  // keys in declaration order.
  Json days = Json::array();
  for (const ActivityDay& day : activity.days) {
    Json entry = Json::object();
    append_field(entry, "day", day.day);
    append_field(entry, "activeMs", day.active_ms);
    append_field(entry, "listenedMs", day.listened_ms);
    append_field(entry, "pages", json_number(day.pages));
    append_field(entry, "cards", day.cards);
    append_field(entry, "reviews", day.reviews);
    days.push_back(std::move(entry));
  }
  Json out = Json::object();
  append_field(out, "days", std::move(days));
  append_field(out, "books", books_to_json(activity.books));
  return out;
}

Json reading_day_detail_to_json(const ReadingDayDetail& detail) {
  // Page contract: ReadingDayDetail {books, excerpts, reviews}; ActivityExcerpt
  // {cardId, notebookId, title, source, createdAt}.
  Json excerpts = Json::array();
  for (const ActivityExcerpt& excerpt : detail.excerpts) {
    Json entry = Json::object();
    append_field(entry, "cardId", excerpt.card_id);
    append_field(entry, "notebookId", excerpt.notebook_id);
    append_field(entry, "title", excerpt.title);
    append_field(entry, "source", json_text(excerpt.source));
    append_field(entry, "createdAt", excerpt.created_at);
    excerpts.push_back(std::move(entry));
  }
  Json out = Json::object();
  append_field(out, "books", books_to_json(detail.books));
  append_field(out, "excerpts", std::move(excerpts));
  append_field(out, "reviews", detail.reviews);
  return out;
}

}  // namespace stackmere::repo
