// See study_rows.h.
#include "testing/study_rows.h"

#include <gtest/gtest.h>

#include "base/ids.h"

namespace stackmere::testing {

namespace {

// Records a failed status with ADD_FAILURE, which doesn't end the test, so the helper that called
// this still runs to its return; `what` tells the reader which statement went wrong.
void check(const Status& status, const char* what) {
  if (!status.ok()) ADD_FAILURE() << what << ": " << status.error().message();
}

}  // namespace

// The id is bound once as ?1 and fills file_hash and file_name too, so two documents never share a
// hash although no file stands behind them. added_at is fixed at 1.
std::string insert_document(AppState& state, const std::string& title) {
  std::string id = new_uuid_v7();
  // The lock is held until the function returns. `stmt` is declared after `conn`, so it is
  // destroyed first, while the database is still locked; the other helpers keep the same order.
  auto conn = state.db.lock();
  auto stmt = conn->prepare(
      "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES (?1, 'pdf', ?2, ?1, ?1, 1)");
  // The id is returned even when no row was written; it then names nothing, and later failures in
  // the same test may only follow from this one.
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return id;
  }
  check(stmt->bind(1, id).bind(2, title).run(), "insert document");
  return id;
}

std::string insert_notebook(AppState& state, const std::string& title) {
  std::string id = new_uuid_v7();
  auto conn = state.db.lock();
  auto stmt = conn->prepare("INSERT INTO notebooks (id, title, created_at, modified_at) VALUES (?1, ?2, 1, 1)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return id;
  }
  check(stmt->bind(1, id).bind(2, title).run(), "insert notebook");
  return id;
}

void attach_document(AppState& state, const std::string& notebook_id, const std::string& document_id) {
  auto conn = state.db.lock();
  auto stmt = conn->prepare("INSERT INTO notebook_documents (notebook_id, document_id) VALUES (?1, ?2)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return;
  }
  check(stmt->bind(1, notebook_id).bind(2, document_id).run(), "attach document");
}

// Writes two rows under one lock but opens no transaction. A failed first insert is only recorded,
// and the second is still tried, so one bad card can report two failures.
std::string insert_card(AppState& state, const CardRow& card) {
  std::string id = new_uuid_v7();
  auto conn = state.db.lock();
  // Ten columns take nine values: ?7 fills both created_at and modified_at, so a card with
  // created_at 1,000 also has modified_at 1,000. After it the parameter numbers run one behind the
  // column positions, with is_group tenth-but-one as ?8.
  auto stmt = conn->prepare(
      "INSERT INTO cards (id, notebook_id, document_id, display_title, excerpt_text, note_md, created_at, "
      "modified_at, is_group, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return id;
  }
  check(stmt->bind(1, id)
            .bind(2, card.notebook_id)
            .bind(3, card.document_id)
            .bind(4, card.display_title)
            .bind(5, card.excerpt_text)
            .bind(6, card.note_md)
            .bind(7, card.created_at)
            .bind(8, card.is_group)
            .bind(9, card.deleted_at)
            .run(),
        "insert card");
  // `due` and `suspended` are kept in review_states rather than in cards, which is why these two
  // CardRow fields are bound here and not above.
  auto state_stmt = conn->prepare("INSERT INTO review_states (card_id, due, suspended) VALUES (?1, ?2, ?3)");
  if (!state_stmt.ok()) {
    ADD_FAILURE() << state_stmt.error().message();
    return id;
  }
  check(state_stmt->bind(1, id).bind(2, card.due).bind(3, card.suspended).run(), "insert review state");
  return id;
}

std::string insert_tag(AppState& state, const std::string& name) {
  std::string id = new_uuid_v7();
  auto conn = state.db.lock();
  auto stmt = conn->prepare("INSERT INTO tags (id, name) VALUES (?1, ?2)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return id;
  }
  check(stmt->bind(1, id).bind(2, name).run(), "insert tag");
  return id;
}

// Links by id only, so the tag comes from insert_tag first; a test passes the returned id here,
// not the tag's name.
void tag_card(AppState& state, const std::string& card_id, const std::string& tag_id) {
  auto conn = state.db.lock();
  auto stmt = conn->prepare("INSERT INTO card_tags (card_id, tag_id) VALUES (?1, ?2)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return;
  }
  check(stmt->bind(1, card_id).bind(2, tag_id).run(), "tag card");
}

// Only adds the log row: the card's review_states row, and so its due time, stays as insert_card
// left it.
std::string insert_review_log(AppState& state, const std::string& card_id, int64_t reviewed_at, int64_t rating) {
  std::string id = new_uuid_v7();
  auto conn = state.db.lock();
  auto stmt = conn->prepare("INSERT INTO review_logs (id, card_id, rating, reviewed_at) VALUES (?1, ?2, ?3, ?4)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return id;
  }
  // The arguments come as reviewed_at, rating but the columns as rating, reviewed_at. Both are
  // int64_t, so a swap would compile: a call with 5000, 1 must store rating 1 at time 5000.
  check(stmt->bind(1, id).bind(2, card_id).bind(3, rating).bind(4, reviewed_at).run(), "insert review log");
  return id;
}

void insert_session(AppState& state, const std::optional<std::string>& document_id, int64_t started_at,
                    int64_t active_ms, int64_t listened_ms, double pages) {
  auto conn = state.db.lock();
  // ?3 fills both started_at and ended_at, so the session has no length by its times; active_ms is
  // stored as given. A session started at 5,000 with active_ms 60,000 still ends at 5,000.
  auto stmt = conn->prepare(
      "INSERT INTO reading_sessions (id, document_id, started_at, ended_at, active_ms, listened_ms, pages_read) "
      "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)");
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return;
  }
  check(stmt->bind(1, new_uuid_v7())
            .bind(2, document_id)
            .bind(3, started_at)
            .bind(4, active_ms)
            .bind(5, listened_ms)
            .bind(6, pages)
            .run(),
        "insert session");
}

void exec_sql(AppState& state, const std::string& sql) {
  auto conn = state.db.lock();
  // The SQL itself is the label, since the caller's statement can be anything.
  check(conn->exec(sql), sql.c_str());
}

int64_t query_int(AppState& state, const std::string& sql) {
  auto conn = state.db.lock();
  auto stmt = conn->prepare(sql);
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return -1;
  }
  // Steps once and reads column 0, so further rows or columns of the query are ignored. As -1 can
  // also be a real answer, only the recorded failure tells the two apart.
  Status row = stmt->step_row();
  if (!row.ok()) {
    ADD_FAILURE() << sql << ": " << row.error().message();
    return -1;
  }
  return stmt->get_int(0);
}

std::optional<std::string> query_text(AppState& state, const std::string& sql) {
  auto conn = state.db.lock();
  auto stmt = conn->prepare(sql);
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error().message();
    return std::nullopt;
  }
  Status row = stmt->step_row();
  // A failure and a stored NULL both come back as nullopt, but only the failure marks the test as
  // failed.
  if (!row.ok()) {
    ADD_FAILURE() << sql << ": " << row.error().message();
    return std::nullopt;
  }
  return stmt->get_opt_text(0);
}

}  // namespace stackmere::testing
