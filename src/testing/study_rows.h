// Plain-SQL fixtures for tests of reading, review and index commands: rows
// of documents, notebooks, cards (each with its review-state row, as the card
// repository makes them), tags, review logs and reading sessions, written
// straight into a TestApp's database so tests need not go through the
// commands other families own.
//
// Every helper fails the test (ADD_FAILURE) when its statement fails.
//
// Threading: the test's thread; each helper locks the database mutex itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/app_state.h"

namespace stackmere::testing {

struct CardRow {
  std::string notebook_id;
  std::optional<std::string> document_id;
  std::optional<std::string> display_title;
  std::optional<std::string> excerpt_text;
  std::optional<std::string> note_md;
  int64_t created_at = 1'000;
  int64_t due = 1'000;
  bool suspended = false;
  bool is_group = false;
  std::optional<int64_t> deleted_at;
};

// Each returns the new row's id.
std::string insert_document(AppState& state, const std::string& title);
std::string insert_notebook(AppState& state, const std::string& title);
void attach_document(AppState& state, const std::string& notebook_id, const std::string& document_id);
std::string insert_card(AppState& state, const CardRow& card);
std::string insert_tag(AppState& state, const std::string& name);
void tag_card(AppState& state, const std::string& card_id, const std::string& tag_id);
std::string insert_review_log(AppState& state, const std::string& card_id, int64_t reviewed_at, int64_t rating = 3);
void insert_session(AppState& state, const std::optional<std::string>& document_id, int64_t started_at,
                    int64_t active_ms, int64_t listened_ms = 0, double pages = 0);

// Runs one statement with no parameters; for setting odd values in tests.
void exec_sql(AppState& state, const std::string& sql);
// The single integer a query answers (-1 and a test failure when it fails).
int64_t query_int(AppState& state, const std::string& sql);
// The single value a query answers as text; none for NULL or a failure.
std::optional<std::string> query_text(AppState& state, const std::string& sql);

}  // namespace stackmere::testing
