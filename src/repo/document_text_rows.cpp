// The full-text rows of each document; see document_text_rows.h.
#include "repo/document_text_rows.h"

namespace stackmere::repo {

namespace {

// The fill reads each table's stored content directly (an FTS5 table with
// its own content keeps it in <name>_content: id, then c0, c1, … in column
// order), taking only the rowid and the document column; a scan of the
// full-text table itself would load every stored text.
constexpr char kDocumentTextRowsBuildSql[] = R"sql(
CREATE TEMP TABLE document_text_rows (
  text_index INTEGER,
  document_id TEXT,
  text_rowid INTEGER,
  PRIMARY KEY (text_index, document_id, text_rowid)
) WITHOUT ROWID;
INSERT INTO document_text_rows (text_index, document_id, text_rowid)
SELECT 0, c0, id FROM main.document_pages_fts_content;
INSERT INTO document_text_rows (text_index, document_id, text_rowid)
SELECT 1, c1, id FROM main.document_chunks_fts_content;
)sql";

int text_index_code(TextIndex index) { return index == TextIndex::Pages ? 0 : 1; }

}  // namespace

Status ensure_document_text_rows(db::Connection& conn) {
  return ensure_temp_mirror(conn, "document_text_rows", kDocumentTextRowsBuildSql, MirrorUse::Write);
}

Status delete_document_text_rows(db::Connection& conn, TextIndex index, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement rows,
                conn.cached(index == TextIndex::Pages
                                ? "DELETE FROM main.document_pages_fts WHERE rowid IN (SELECT text_rowid FROM "
                                  "temp.document_text_rows WHERE text_index = 0 AND document_id = ?1)"
                                : "DELETE FROM main.document_chunks_fts WHERE rowid IN (SELECT text_rowid FROM "
                                  "temp.document_text_rows WHERE text_index = 1 AND document_id = ?1)"));
  SM_TRY(rows.bind(1, document_id).run());
  SM_TRY_ASSIGN(db::Statement noted,
                conn.cached("DELETE FROM temp.document_text_rows WHERE text_index = ?1 AND document_id = ?2"));
  return noted.bind(1, text_index_code(index)).bind(2, document_id).run();
}

Status note_document_text_row(db::Connection& conn, TextIndex index, const std::string& document_id) {
  SM_TRY_ASSIGN(db::Statement note, conn.cached("INSERT OR REPLACE INTO temp.document_text_rows "
                                                "(text_index, document_id, text_rowid) VALUES (?1, ?2, ?3)"));
  return note.bind(1, text_index_code(index))
      .bind(2, document_id)
      .bind(3, static_cast<int64_t>(sqlite3_last_insert_rowid(conn.raw())))
      .run();
}

}  // namespace stackmere::repo
