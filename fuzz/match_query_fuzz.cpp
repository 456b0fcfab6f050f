// The full-text query builder on any typed text: whatever it builds must be
// a MATCH text FTS5 accepts (the user's text never becomes query syntax), and
// it builds nothing exactly when no word holds a letter or digit.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "fuzz_checks.h"
#include "repo/match_query.h"

namespace {

// One in-memory table with the index's tokenizer, opened once for the run.
sqlite3_stmt* match_statement() {
  static sqlite3_stmt* statement = [] {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db,
                            "CREATE VIRTUAL TABLE t USING fts5(content, tokenize = 'unicode61');"
                            "INSERT INTO t VALUES ('alpha beta gamma'), ('Ünïcödé 数字 123');",
                            nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE t MATCH ?", -1, &s, nullptr) == SQLITE_OK);
    return s;
  }();
  return statement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stackmere::repo;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto terms = fts_prefix_terms(text);
  const auto match = build_match_query(text);
  FUZZ_CHECK(match.has_value() == !terms.empty());
  for (const std::string& term : terms) {
    FUZZ_CHECK(term.size() >= 4 && term.front() == '"' && term.ends_with("\"*"));
    FUZZ_CHECK(term.substr(1, term.size() - 3).find('"') == std::string::npos);
  }
  if (!match) return 0;

  sqlite3_stmt* statement = match_statement();
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, match->data(), static_cast<int>(match->size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW) {
    std::fprintf(stderr, "FTS5 refused the built query: %s\n", sqlite3_errmsg(sqlite3_db_handle(statement)));
  }
  FUZZ_CHECK(rc == SQLITE_ROW);
  return 0;
}
