// Shared set-up of the card command tests: notebooks and documents inserted
// with plain SQL (their commands belong to the library), cards made through
// create_excerpt, and small SQL probes for state the commands do not list
// (deleted rows, review states, raw columns).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/ids.h"
#include "testing/direct_sql.h"
#include "testing/test_app.h"

namespace stackmere::cards_test {

using testing::TestApp;

using testing::exec;

inline std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The first column of the first row as text ("NULL" for SQL NULL, "" when no row).
inline std::string scalar(TestApp& app, const std::string& sql) {
  auto conn = app.state().db.lock();
  auto stmt = conn->prepare(sql);
  if (!stmt.ok()) {
    ADD_FAILURE() << sql << ": " << stmt.error().message();
    return "";
  }
  auto row = stmt->step();
  if (!row.ok() || !*row) return "";
  return stmt->is_null(0) ? "NULL" : stmt->get_text(0);
}

inline std::string make_notebook(TestApp& app, const std::string& title = "Notebook") {
  std::string id = new_uuid_v7();
  exec(app, "INSERT INTO notebooks (id, title, created_at, modified_at) VALUES ('" + id + "', '" + title +
                "', 1, 1)");
  return id;
}

inline std::string make_document(TestApp& app) {
  std::string id = new_uuid_v7();
  exec(app, "INSERT INTO documents (id, kind, title, file_hash, file_name, added_at) VALUES ('" + id +
                "', 'pdf', 'Book', '" + id + "', '" + id + ".pdf', 1)");
  return id;
}

// A plain card made on the map; answers its id.
inline std::string make_card(TestApp& app, const std::string& notebook, const std::string& title = "card") {
  Json card = app.ok("create_excerpt", {{"notebookId", notebook}, {"displayTitle", title}, {"color", "yellow"}});
  return card.is_object() ? card["id"].get<std::string>() : std::string();
}

// The stored parent of a card row, deleted or not ("NULL" for a root).
inline std::string parent_of(TestApp& app, const std::string& id) {
  return scalar(app, "SELECT parent_card_id FROM cards WHERE id = '" + id + "'");
}

inline std::string column(TestApp& app, const std::string& id, const std::string& name) {
  return scalar(app, "SELECT " + name + " FROM cards WHERE id = '" + id + "'");
}

// The listed card of a notebook with this id, or null.
inline Json listed(TestApp& app, const std::string& notebook, const std::string& id) {
  for (const Json& card : app.ok("list_cards", {{"notebookId", notebook}})) {
    if (card["id"] == id) return card;
  }
  return nullptr;
}

// A placement as the page sends it.
inline Json placement(const std::string& id, const Json& parent, double sort_order, const Json& x = nullptr,
                      const Json& y = nullptr) {
  return {{"id", id}, {"parentCardId", parent}, {"sortOrder", sort_order}, {"x", x}, {"y", y}};
}

}  // namespace stackmere::cards_test
