// The full-text rows of each document against the two full-text tables:
// after pages and passages are indexed, indexed again with fewer, cleared,
// removed with their document, written before this connection knew of them,
// and after a rolled-back write, each table holds exactly the rows of the
// documents that still have them, and its index agrees with its content.
#include "repo/document_text_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ids.h"
#include "repo/chunks.h"
#include "repo/content_search.h"
#include "repo/documents.h"
#include "testing/study_rows.h"
#include "testing/test_app.h"

namespace stackmere::repo {
namespace {

// Per document, the page numbers (or passage texts) the table holds.
using TextRows = std::map<std::string, std::multiset<std::string>>;

TextRows text_rows_by_document(AppState& s, const std::string& sql) {
  TextRows out;
  auto conn = s.db.lock();
  auto stmt = conn->prepare(sql);
  while (stmt->step().value()) out[stmt->get_text(0)].insert(stmt->get_text(1));
  return out;
}

// Each document's words: "w<letter of the document>p<page>".
std::string indexed_page_text(const std::string& tag, int page) { return "w" + tag + "p" + std::to_string(page) + " shared"; }

struct IndexedLibrary {
  testing::TestApp app;
  TextRows pages;   // what the page index should hold
  TextRows chunks;  // what the passage index should hold

  void index(const std::string& doc, const std::string& tag, int page_count) {
    std::vector<std::string> texts;
    for (int p = 1; p <= page_count; ++p) texts.push_back(indexed_page_text(tag, p));
    std::vector<PageRow> rows;
    std::vector<text::DocumentChunk> passages;
    for (int p = 1; p <= page_count; ++p) {
      rows.push_back(PageRow{p, texts[static_cast<size_t>(p - 1)]});
      passages.push_back(text::DocumentChunk{texts[static_cast<size_t>(p - 1)], std::nullopt, p, p});
    }
    auto conn = app.state().db.lock();
    ASSERT_TRUE(store_document_chunks(*conn, doc, passages).ok());
    ASSERT_TRUE(index_document_pages(*conn, doc, rows, 5).ok());
    pages.erase(doc);
    chunks.erase(doc);
    for (int p = 1; p <= page_count; ++p) {
      pages[doc].insert(std::to_string(p));
      chunks[doc].insert(texts[static_cast<size_t>(p - 1)]);
    }
  }

  void expect_tables_as_told(const std::string& after) {
    SCOPED_TRACE(after);
    AppState& s = app.state();
    EXPECT_EQ(text_rows_by_document(s, "SELECT document_id, page FROM document_pages_fts"), pages);
    EXPECT_EQ(text_rows_by_document(s, "SELECT document_id, content FROM document_chunks_fts"), chunks);
    for (const char* table : {"document_pages_fts", "document_chunks_fts"}) {
      testing::exec_sql(s, std::string("INSERT INTO ") + table + "(" + table + ") VALUES ('integrity-check')");
    }
    // The index finds every page still held, and only those.
    TextRows found = text_rows_by_document(s, "SELECT document_id, page FROM document_pages_fts WHERE document_pages_fts MATCH 'shared'");
    EXPECT_EQ(found, pages);
  }
};

TEST(DocumentTextRows, EachTableHoldsTheRowsOfTheDocumentsStillIndexed) {
  IndexedLibrary lib;
  AppState& s = lib.app.state();
  const std::vector<std::string> docs = {testing::insert_document(s, "A"), testing::insert_document(s, "B"),
                                         testing::insert_document(s, "C"), testing::insert_document(s, "D")};
  // TextRows written before this connection read the tables (an earlier run).
  testing::exec_sql(s, "INSERT INTO document_pages_fts (document_id, page, content) VALUES ('" + docs[3] +
                           "', 1, 'old shared'); INSERT INTO document_chunks_fts (chunk_id, document_id, content) "
                           "VALUES ('k', '" + docs[3] + "', 'old shared')");
  lib.pages[docs[3]].insert("1");
  lib.chunks[docs[3]].insert("old shared");
  lib.index(docs[0], "a", 6);  // builds the rows
  lib.index(docs[1], "b", 4);
  lib.index(docs[2], "c", 5);
  lib.expect_tables_as_told("indexing three documents");

  lib.index(docs[1], "b", 2);
  lib.expect_tables_as_told("a document indexed again with fewer pages");
  lib.index(docs[3], "d", 3);
  lib.expect_tables_as_told("rows from before replaced");
  {
    auto conn = s.db.lock();
    ASSERT_TRUE(clear_document_index(*conn, docs[2]).ok());
  }
  lib.pages.erase(docs[2]);
  lib.chunks.erase(docs[2]);
  lib.expect_tables_as_told("a document's index cleared");
  {
    // Passages of a document that does not exist: refused by its foreign
    // key after the clearing ran, all rolled back.
    auto conn = s.db.lock();
    EXPECT_FALSE(store_document_chunks(*conn, new_uuid_v7(), {text::DocumentChunk{"x shared", std::nullopt, 1, 1}}).ok());
  }
  lib.expect_tables_as_told("a refused write");
  {
    auto conn = s.db.lock();
    ASSERT_TRUE(purge_document(*conn, lib.app.data_dir(), docs[0]).ok());
  }
  lib.pages.erase(docs[0]);
  lib.chunks.erase(docs[0]);
  lib.expect_tables_as_told("a document removed");
  lib.index(docs[2], "c", 7);
  lib.expect_tables_as_told("a cleared document indexed again");
}

}  // namespace
}  // namespace stackmere::repo
