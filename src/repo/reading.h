// The reading position of a document, reading sessions and the activity
// figures built from them: storing one flushed slice of reading and
// listening time, the per-day and per-book figures over a range of days, and
// the make-up of one day. The figures combine the sessions, the live cards
// created in the period and the review log.
//
// Days follow activity_days.h: the page's `dayOffsetMs` shifts UTC times
// before they are cut into days, so the backend knows no time zone. Sums
// saturate at the 64-bit limits rather than overflow.
//
// Not here: the review log itself (repo/review.h).
//
// Threading: every function takes the open connection and must be called
// while holding the database mutex; none locks on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The longest excerpt title of a day's detail, in Unicode scalar values.
inline constexpr size_t kActivityTitleChars = 160;
// At most this many excerpts in a day's detail.
inline constexpr int64_t kDayDetailExcerpts = 24;
// The title of the book entry that gathers sessions of removed documents.
inline constexpr char kRemovedSourceTitle[] = "Removed source";

// Stores `anchor` as the reading position of document `document_id`, byte
// for byte (the text is the page's own, opaque here), but only through a
// notebook that holds the document: false, and nothing changed, when
// `notebook_id` does not hold it (or either does not exist).
Result<bool> store_reading_position(db::Connection& conn, const std::string& document_id,
                                    const std::string& notebook_id, const std::string& anchor);

// Forgets the reading position of document `document_id`; false when there
// is no such document.
Result<bool> clear_reading_position(db::Connection& conn, const std::string& document_id);

struct NewReadingSession {
  std::string document_id;
  int64_t started_at = 0;
  int64_t ended_at = 0;
  int64_t active_ms = 0;
  int64_t listened_ms = 0;
  double pages_read = 0;
};

// Stores one slice: `ended_at` raised to `started_at`, negative amounts raised
// to 0. A slice whose three amounts are all at most 0 stores nothing and
// succeeds. An unknown document fails on the foreign key and stores nothing.
Status insert_reading_session(db::Connection& conn, const NewReadingSession& session);

struct ActivityDay {
  int64_t day = 0;
  int64_t active_ms = 0;
  int64_t listened_ms = 0;
  double pages = 0;
  int64_t cards = 0;
  int64_t reviews = 0;
};

struct ActivityBook {
  std::optional<std::string> document_id;  // none: sessions of removed documents
  std::string title;
  int64_t active_ms = 0;
  int64_t listened_ms = 0;
  double pages = 0;
  int64_t cards = 0;
};

struct ReadingActivity {
  std::vector<ActivityDay> days;    // only days with a session, card or review, ascending
  std::vector<ActivityBook> books;  // in sort_activity_books order
};

struct ActivityExcerpt {
  std::string card_id;
  std::string notebook_id;
  std::string title;                  // first non-blank of title, excerpt, note; cut to 160
  std::optional<std::string> source;  // the card's document title
  int64_t created_at = 0;
};

struct ReadingDayDetail {
  std::vector<ActivityBook> books;
  std::vector<ActivityExcerpt> excerpts;  // at most 24, oldest first
  int64_t reviews = 0;
};

// Sorts stably: reading plus listening time, larger first; then cards, larger
// first; then title by bytes. Equal entries keep their order.
void sort_activity_books(std::vector<ActivityBook>& books);

// The figures of days from_day..to_day (empty when from_day > to_day). A
// session counts wholly on the day it started; every live card and every
// review-log row counts on the day of its time.
Result<ReadingActivity> aggregate_reading_activity(db::Connection& conn, int64_t day_offset_ms, int64_t from_day,
                                                   int64_t to_day);

// One day: its books (as aggregate_reading_activity for that day alone), its
// oldest 24 live cards and its review count.
Result<ReadingDayDetail> collect_reading_day_detail(db::Connection& conn, int64_t day_offset_ms, int64_t day);

// The page's JSON forms, keys in declaration order.
Json reading_activity_to_json(const ReadingActivity& activity);
Json reading_day_detail_to_json(const ReadingDayDetail& detail);

}  // namespace stackmere::repo
