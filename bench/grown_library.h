// A library grown over years of daily use, seeded through the program's own
// repository functions (the same writes the commands make) and then dated:
// the stored times of cards, ratings, conversations and notebooks are spread
// over the years afterwards, since every write stamps "now". At five years:
// 300 books, 40 notebooks (maps of 10,000, 6,000, 4,000, 2,000, 2,000 and
// 750 cards, the rest shared by the others), 50,000 cards (one in 20 with a
// note of 20 long lines, one in 25 deleted, one in 40 suspended, a third
// tagged among 2,000 tags), 120 saved views, six ratings a card (300,000),
// about 2,900 reading sessions and 1,000 conversations. Every count scales
// with the years (one year is a fifth of each).
//
// What it deliberately does not make: real book files (each book is a small
// PDF of its own content, enough for the import's hash and head check),
// covers, excerpt images or indexed text; the reads it is made for do not
// read those.
//
// Used by grown_library_bench (in its own run's folder) and by
// grown_library_seed (into a data folder that serve mode opens).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ids.h"
#include "db/database.h"
#include "repo/canvas_views.h"
#include "repo/card_tree.h"
#include "repo/cards.h"
#include "repo/chat_threads.h"
#include "repo/document_import.h"
#include "repo/notebooks.h"
#include "repo/reading.h"
#include "repo/review.h"
#include "repo/tags.h"

namespace stackmere::bench {

struct GrownLibrarySize {
  int books, notebooks, cards, tags, views, ratings_per_card, sessions, threads;
};

// The counts for `years` of use (at least one of each).
inline GrownLibrarySize grown_library_size(double years) {
  auto scaled = [years](double per_five_years) { return std::max(1, static_cast<int>(per_five_years * years / 5)); };
  return {scaled(300), std::max(8, scaled(40)), scaled(50000), scaled(2000), scaled(120), 6, scaled(2861),
          scaled(1000)};
}

namespace grown_detail {

constexpr int64_t kDay = 86'400'000;

inline void fail_on(const Status& status, const char* what) {
  if (status.ok()) return;
  std::fprintf(stderr, "seeding %s failed: %s\n", what, status.error().message().c_str());
  std::exit(1);
}

template <typename T>
T value_or_exit(Result<T> result, const char* what) {
  if (!result.ok()) fail_on(Status(result.error()), what);
  return std::move(result).value();
}

// The notebook of card `i` of `cards`: the six large maps take their share
// of the library first, the other notebooks the rest in turn.
inline size_t notebook_of(int i, int cards, size_t notebooks) {
  static const double kShares[] = {0.20, 0.12, 0.08, 0.04, 0.04, 0.015};
  double edge = 0;
  for (size_t n = 0; n < std::size(kShares) && n + 1 < notebooks; ++n) {
    edge += kShares[n];
    if (i < edge * cards) return n;
  }
  const size_t first_small = std::min(std::size(kShares), notebooks - 1);
  return first_small + static_cast<size_t>(i) % (notebooks - first_small);
}

inline std::string long_note(int i) {
  std::string note;
  for (int line = 0; line < 20; ++line) {
    note += "- line " + std::to_string(line) + " of the note on card " + std::to_string(i) +
            ": a thought written down while reading, long enough to wrap twice on the map\n";
  }
  return note;
}

}  // namespace grown_detail

// Seeds `years` of use into `data_dir` (created; it must hold no library
// yet), dated so that it ends at `now`. Exits with the reason on any failure.
inline void seed_grown_library(const std::filesystem::path& data_dir, double years, int64_t now) {
  using namespace grown_detail;
  const GrownLibrarySize size = grown_library_size(years);
  std::filesystem::create_directories(data_dir);
  db::Connection conn = value_or_exit(db::open_database(data_dir / "stackmere.db"), "the database");
  // A seeding that is killed is started again from nothing; the commits need
  // not wait for the disk.
  fail_on(conn.exec("PRAGMA synchronous = OFF"), "pragma");
  const int64_t start = now - static_cast<int64_t>(years * 365 * kDay);
  const auto at = [&](int i, int of) { return start + (now - start) * i / std::max(1, of); };

  std::vector<std::string> notebooks;
  for (int n = 0; n < size.notebooks; ++n) {
    notebooks.push_back(value_or_exit(repo::insert_notebook(conn, "Notebook " + std::to_string(n)), "notebook").id);
  }

  const std::filesystem::path books_dir = data_dir / ".." / "grown-library-books";
  std::filesystem::create_directories(books_dir);
  std::vector<std::vector<std::string>> books_of(notebooks.size());
  for (int b = 0; b < size.books; ++b) {
    const std::filesystem::path file = books_dir / ("Book " + std::to_string(b) + ".pdf");
    std::ofstream(file, std::ios::binary) << "%PDF-1.4\n% book " << b << " of a grown library\n%%EOF\n";
    repo::ImportResult imported =
        value_or_exit(repo::import_document_file(conn, data_dir, file.string()), "a book's import");
    const size_t n = static_cast<size_t>(b) % notebooks.size();
    fail_on(repo::link_document_to_notebook(conn, notebooks[n], imported.document.id), "a book's notebook");
    books_of[n].push_back(imported.document.id);
  }
  std::filesystem::remove_all(books_dir);

  std::vector<std::string> cards;
  std::vector<int64_t> card_times;
  for (int i = 0; i < size.cards; ++i) {
    const size_t n = notebook_of(i, size.cards, notebooks.size());
    repo::NewExcerpt excerpt;
    excerpt.notebook_id = notebooks[n];
    if (!books_of[n].empty()) excerpt.document_id = books_of[n][static_cast<size_t>(i) % books_of[n].size()];
    excerpt.excerpt_text = "Passage " + std::to_string(i) + ", taken while reading: a sentence or two, as most are.";
    if (i % 20 == 7) excerpt.note_md = long_note(i);
    excerpt.color = "yellow";
    cards.push_back(value_or_exit(repo::insert_excerpt_card(conn, excerpt), "a card").id);
    card_times.push_back(at(i, size.cards));
    if (i % 3 == 0) {
      const std::string tag = "tag " + std::to_string((i / 3) % size.tags);
      (void)value_or_exit(repo::attach_tag_by_name(conn, cards.back(), tag), "a tag");
    }
  }

  // Six ratings a card, from its making to now; the last one sets its due
  // time between 20 days ago and 40 days ahead, so about a third are due.
  std::vector<std::pair<std::string, int64_t>> log_times;
  for (size_t i = 0; i < cards.size(); ++i) {
    const int64_t made = card_times[i];
    for (int k = 1; k <= size.ratings_per_card; ++k) {
      const int64_t when = made + (now - made) * k / (size.ratings_per_card + 1);
      repo::ReviewOutcome outcome;
      outcome.state = 2;
      outcome.due = k == size.ratings_per_card ? now + (static_cast<int64_t>(i * 7919 % 60) - 20) * kDay : now;
      outcome.stability = k * 2.5;
      outcome.difficulty = 5;
      outcome.reps = k;
      outcome.rating = 1 + static_cast<int64_t>((i + k) % 4);
      outcome.elapsed_ms = 4000 + static_cast<int64_t>(i % 9000);
      outcome.fsrs_log = R"({"rating":3,"state":2,"scheduled_days":4})";
      log_times.emplace_back(value_or_exit(repo::record_review(conn, cards[i], outcome), "a rating"), when);
    }
  }
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i % 40 == 11) (void)value_or_exit(repo::set_suspended(conn, cards[i], true), "a suspension");
    if (i % 25 == 13) fail_on(repo::soft_delete_card(conn, cards[i]), "a deletion");
  }

  for (int v = 0; v < size.views; ++v) {
    repo::CanvasViewInput view;
    view.name = "View " + std::to_string(v);
    view.density = "standard";
    (void)value_or_exit(
        repo::insert_canvas_view(conn, notebooks[static_cast<size_t>(v) % notebooks.size()], view), "a view");
  }
  std::vector<std::string> book_list;
  for (const auto& books : books_of) book_list.insert(book_list.end(), books.begin(), books.end());
  for (int s = 0; s < size.sessions; ++s) {
    repo::NewReadingSession session;
    session.document_id = book_list[static_cast<size_t>(s) % book_list.size()];
    session.started_at = at(s, size.sessions);
    session.ended_at = session.started_at + 25 * 60'000;
    session.active_ms = 20 * 60'000;
    session.pages_read = 12;
    fail_on(repo::insert_reading_session(conn, session), "a reading session");
  }
  std::vector<std::string> threads;
  for (int t = 0; t < size.threads; ++t) {
    const size_t n = static_cast<size_t>(t) % notebooks.size();
    if (books_of[n].empty()) continue;
    threads.push_back(value_or_exit(repo::insert_chat_thread(conn, notebooks[n], books_of[n].front(), std::nullopt),
                                    "a conversation")
                          .id);
  }

  // Dating: every write above stamped the time it ran.
  fail_on(conn.exec("BEGIN"), "dating");
  {
    auto card = value_or_exit(conn.prepare("UPDATE cards SET created_at = ?2, modified_at = ?2, "
                                           "deleted_at = CASE WHEN deleted_at IS NULL THEN NULL ELSE ?3 END "
                                           "WHERE id = ?1"),
                              "dating cards");
    for (size_t i = 0; i < cards.size(); ++i) {
      card.bind(1, cards[i]).bind(2, card_times[i]).bind(3, card_times[i] + (now - card_times[i]) / 2);
      fail_on(card.run(), "dating a card");
      card.reset();
    }
    auto log = value_or_exit(conn.prepare("UPDATE review_logs SET reviewed_at = ?2 WHERE id = ?1"), "dating ratings");
    for (const auto& [id, when] : log_times) {
      log.bind(1, id).bind(2, when);
      fail_on(log.run(), "dating a rating");
      log.reset();
    }
    fail_on(conn.exec("UPDATE review_states SET last_review = (SELECT max(l.reviewed_at) FROM review_logs l "
                      "WHERE l.card_id = review_states.card_id)"),
            "dating the states");
    auto thread = value_or_exit(conn.prepare("UPDATE chat_threads SET created_at = ?2, modified_at = ?2 WHERE id = ?1"),
                                "dating conversations");
    for (size_t t = 0; t < threads.size(); ++t) {
      thread.bind(1, threads[t]).bind(2, at(static_cast<int>(t), static_cast<int>(threads.size())));
      fail_on(thread.run(), "dating a conversation");
      thread.reset();
    }
    fail_on(conn.exec("UPDATE notebooks SET created_at = " + std::to_string(start) +
                      ", modified_at = coalesce((SELECT max(c.modified_at) FROM cards c "
                      "WHERE c.notebook_id = notebooks.id), " +
                      std::to_string(start) + ")"),
            "dating notebooks");
    fail_on(conn.exec("UPDATE documents SET added_at = " + std::to_string(start) + " + rowid * 3600000"),
            "dating books");
  }
  fail_on(conn.exec("COMMIT"), "dating");
  fail_on(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "the checkpoint");
}

}  // namespace stackmere::bench
