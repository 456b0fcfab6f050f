// The live card counts against the cards they count: after writes of every
// kind (cards made live and deleted, restored, moved between notebooks and
// documents, let go of their document, replaced, removed for good, and a
// rolled-back move), the card count of each notebook in the library list and
// of each document in the document list is the plain count over `cards`.
#include "repo/live_card_counts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "repo/documents.h"
#include "repo/notebooks.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

using LiveCounts = std::map<std::string, int64_t>;

// Live cards per owner by the plain statement over `cards`, owners without
// live cards left out.
LiveCounts plain_live_counts(db::Connection& conn, const char* owner_column) {
  LiveCounts out;
  auto stmt = conn.prepare(std::string("SELECT ") + owner_column + ", count(*) FROM cards WHERE deleted_at IS NULL AND " +
                           owner_column + " IS NOT NULL GROUP BY 1");
  while (stmt->step().value()) out[stmt->get_text(0)] = stmt->get_int(1);
  return out;
}

void expect_counts_like_plain_statements(testing::TestApp& app, const std::string& after) {
  SCOPED_TRACE(after);
  auto conn = app.state().db.lock();
  Result<std::vector<Notebook>> notebooks = notebook_summaries(*conn, app.data_dir(), 0);
  ASSERT_TRUE(notebooks.ok()) << notebooks.error().message();
  LiveCounts by_notebook;
  for (const Notebook& nb : *notebooks) {
    if (nb.card_count != 0) by_notebook[nb.id] = nb.card_count;
  }
  EXPECT_EQ(by_notebook, plain_live_counts(*conn, "notebook_id"));
  Result<std::vector<Document>> documents = list_all_documents(*conn, app.data_dir());
  ASSERT_TRUE(documents.ok()) << documents.error().message();
  LiveCounts by_document;
  for (const Document& doc : *documents) {
    if (doc.card_count != 0) by_document[doc.id] = doc.card_count;
  }
  EXPECT_EQ(by_document, plain_live_counts(*conn, "document_id"));
}

TEST(LiveCardCounts, ListsCountLikeThePlainStatementAfterEveryKindOfWrite) {
  testing::TestApp app;
  AppState& s = app.state();
  const std::vector<std::string> notebooks = {testing::insert_notebook(s, "N1"), testing::insert_notebook(s, "N2"),
                                              testing::insert_notebook(s, "N3")};
  const std::vector<std::string> docs = {testing::insert_document(s, "A"), testing::insert_document(s, "B"),
                                         testing::insert_document(s, "C")};
  for (int i = 0; i < 30; ++i) {
    testing::CardRow row{notebooks[static_cast<size_t>(i % 3)]};
    if (i % 4 != 3) row.document_id = docs[static_cast<size_t>(i % 3 == 2 ? 0 : i % 2)];
    if (i % 5 == 1) row.deleted_at = 7;
    testing::insert_card(s, row);
  }
  expect_counts_like_plain_statements(app, "the seeding");  // builds the counts

  const std::string& n1 = notebooks[0];
  const std::string& n3 = notebooks[2];
  const std::vector<std::pair<const char*, std::string>> writes = {
      {"a live card made", ""},
      {"cards deleted", "UPDATE cards SET deleted_at = 9 WHERE rowid % 6 = 4"},
      {"deleted cards restored", "UPDATE cards SET deleted_at = NULL WHERE rowid % 10 = 2"},
      {"cards moved to another notebook", "UPDATE cards SET notebook_id = '" + n3 + "' WHERE rowid % 7 = 2"},
      {"cards moved to another document", "UPDATE cards SET document_id = '" + docs[2] + "' WHERE rowid % 4 = 1"},
      {"cards let go of their document", "UPDATE cards SET document_id = NULL WHERE rowid % 9 = 0"},
      {"a card's text edited", "UPDATE cards SET note_md = 'n', modified_at = 4 WHERE rowid = 3"},
      {"a card replaced", "INSERT OR REPLACE INTO cards (id, notebook_id, document_id, created_at, modified_at) "
                          "SELECT id, '" + n1 + "', '" + docs[1] + "', 3, 3 FROM cards WHERE rowid = 5"},
      {"a deleted card replaced by a live one",
       "INSERT OR REPLACE INTO cards (id, notebook_id, created_at, modified_at) "
       "SELECT id, notebook_id, 3, 3 FROM cards WHERE deleted_at IS NOT NULL LIMIT 1"},
      {"cards removed for good", "DELETE FROM card_tags; DELETE FROM review_logs; "
                                 "DELETE FROM review_states WHERE card_id IN (SELECT id FROM cards WHERE rowid % 8 = 3);"
                                 "DELETE FROM cards WHERE rowid % 8 = 3"},
      {"a rolled-back move", "BEGIN; UPDATE cards SET notebook_id = '" + n1 + "', document_id = NULL; ROLLBACK"},
  };
  for (const auto& [what, sql] : writes) {
    if (sql.empty()) {
      testing::CardRow row{n3};
      row.document_id = docs[1];
      testing::insert_card(s, row);
    } else {
      testing::exec_sql(s, sql);
    }
    expect_counts_like_plain_statements(app, what);
  }
  // A document removed lets go of its cards: they count for none.
  {
    auto conn = s.db.lock();
    ASSERT_TRUE(purge_document(*conn, app.data_dir(), docs[0]).ok());
  }
  expect_counts_like_plain_statements(app, "a document removed");
}

}  // namespace
}  // namespace stackmere::repo
