// See documents.h.
#include "repo/documents.h"

#include <algorithm>
#include <limits>

#include "base/ids.h"
#include "repo/card_origin_index.h"
#include "repo/column_reads.h"
#include "repo/document_files.h"
#include "repo/document_openings.h"
#include "repo/document_text_rows.h"
#include "repo/live_card_counts.h"

namespace stackmere::repo {

namespace fs = std::filesystem;

namespace {

Json opt_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json opt_json(const std::optional<int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

// The cover file name held in `metadata`, when it is an object whose `cover`
// is a string. Anything else (no value, not JSON, another shape, a value that
// is not text at all) simply means no cover.
std::optional<std::string> cover_name_from_metadata(const db::Statement& row, int col) {
  if (sqlite3_column_type(row.raw(), col) != SQLITE_TEXT) return std::nullopt;
  Json meta = Json::parse(row.get_text(col), nullptr, /*allow_exceptions=*/false);
  if (!meta.is_object()) return std::nullopt;
  auto it = meta.find("cover");
  if (it == meta.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

AppError document_not_found(const std::string& id) { return AppError::not_found("document " + id); }

}  // namespace

Json document_json(const Document& doc) {
  Json out = Json::object();
  // Page contract: keys and order.
  out["id"] = doc.id;
  out["kind"] = doc.kind;
  out["title"] = doc.title;
  out["authors"] = opt_json(doc.authors);
  out["fileHash"] = doc.file_hash;
  out["fileName"] = doc.file_name;
  out["pageCount"] = opt_json(doc.page_count);
  out["addedAt"] = doc.added_at;
  out["lastOpenedAt"] = opt_json(doc.last_opened_at);
  out["readingPosition"] = opt_json(doc.reading_position);
  out["contentIndexedAt"] = opt_json(doc.content_indexed_at);
  out["cardCount"] = doc.card_count;
  out["filePath"] = doc.file_path;
  out["coverPath"] = opt_json(doc.cover_path);
  return out;
}

Result<Document> document_from_row(const db::Statement& row, const fs::path& data_dir) {
  Document doc;
  SM_TRY_ASSIGN(doc.id, read_text(row, 0));
  SM_TRY_ASSIGN(doc.file_name, read_text(row, 5));
  doc.cover_name = cover_name_from_metadata(row, 9);
  doc.file_path = path_text(documents_dir(data_dir) / doc.file_name);
  if (doc.cover_name) doc.cover_path = path_text(covers_dir(data_dir) / *doc.cover_name);
  SM_TRY_ASSIGN(doc.kind, read_text(row, 1));
  SM_TRY_ASSIGN(doc.title, read_text(row, 2));
  SM_TRY_ASSIGN(doc.authors, read_opt_text(row, 3));
  SM_TRY_ASSIGN(doc.file_hash, read_text(row, 4));
  SM_TRY_ASSIGN(doc.page_count, read_opt_int(row, 6));
  SM_TRY_ASSIGN(doc.added_at, read_int(row, 7));
  SM_TRY_ASSIGN(doc.last_opened_at, read_opt_int(row, 8));
  SM_TRY_ASSIGN(doc.reading_position, read_opt_text(row, 10));
  SM_TRY_ASSIGN(doc.content_indexed_at, read_opt_int(row, 11));
  Result<int64_t> cards = read_int(row, 12);
  doc.card_count = cards.ok() ? cards.value() : 0;
  return doc;
}

Result<std::vector<Document>> documents_from_rows(db::Statement& stmt, const fs::path& data_dir) {
  std::vector<Document> docs;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(Document doc, document_from_row(stmt, data_dir));
    docs.push_back(std::move(doc));
  }
  return docs;
}

Result<Document> load_document(db::Connection& conn, const fs::path& data_dir, const std::string& id) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached(std::string("SELECT ") + kDocumentColumns + " FROM documents WHERE id = ?1"));
  stmt.bind(1, id);
  SM_TRY_ASSIGN(bool found, stmt.step());
  if (!found) return document_not_found(id);
  return document_from_row(stmt, data_dir);
}

Result<std::vector<Document>> list_all_documents(db::Connection& conn, const fs::path& data_dir) {
  return read_through_mirrors(conn, [&]() -> Result<std::vector<Document>> {
    // Each card count is one kept number, not a count of the document's cards.
    SM_TRY(ensure_live_card_counts(conn, MirrorUse::Read));
    SM_TRY_ASSIGN(db::Statement stmt,
                  conn.cached(std::string("SELECT ") + kDocumentColumns +
                              ", coalesce((SELECT k.cards FROM document_live_cards k "
                              "WHERE k.document_id = documents.id), 0) AS card_count "
                              "FROM documents ORDER BY added_at DESC"));
    return documents_from_rows(stmt, data_dir);
  });
}

Result<std::optional<Document>> find_document_by_hash(db::Connection& conn, const fs::path& data_dir,
                                                      const std::string& hash) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached(std::string("SELECT ") + kDocumentColumns + " FROM documents WHERE file_hash = ?1"));
  stmt.bind(1, hash);
  SM_TRY_ASSIGN(bool found, stmt.step());
  if (!found) return std::optional<Document>();
  SM_TRY_ASSIGN(Document doc, document_from_row(stmt, data_dir));
  return std::optional<Document>(std::move(doc));
}

Status purge_document(db::Connection& conn, const fs::path& data_dir, const std::string& id) {
  SM_TRY_ASSIGN(Document doc, load_document(conn, data_dir, id));
  int64_t now = now_millis();
  {
    SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
    SM_TRY(ensure_card_origin_index(conn, MirrorUse::Write));
    SM_TRY(ensure_document_text_rows(conn));
    SM_TRY(delete_document_text_rows(conn, TextIndex::Pages, id));
    SM_TRY(delete_document_text_rows(conn, TextIndex::Chunks, id));
    // Rows that refer to the document without a delete action go or let go
    // of it first; chunks, chapters and chat threads follow by cascade.
    static const char* const kSteps[] = {
        "DELETE FROM notebook_documents WHERE document_id = ?1",
        // Deleted cards too: the card origin index has them all, the file's
        // document index only the live ones (so the plain WHERE read every card).
        "UPDATE cards SET document_id = NULL, in_inbox = 0, modified_at = ?2 "
        "WHERE id IN (SELECT card_id FROM temp.card_origins WHERE document_id = ?1)",
        "UPDATE reading_sessions SET document_id = NULL WHERE document_id = ?1",
        "UPDATE notebooks SET auto_document_id = NULL, modified_at = ?2 WHERE auto_document_id = ?1",
    };
    for (const char* sql : kSteps) {
      SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
      stmt.bind(1, id);
      if (sqlite3_bind_parameter_count(stmt.raw()) >= 2) stmt.bind(2, now);
      SM_TRY(stmt.run());
    }
    SM_TRY_ASSIGN(db::Statement del, conn.cached("DELETE FROM documents WHERE id = ?1"));
    del.bind(1, id);
    SM_TRY(del.run());
    if (conn.changes() == 0) return document_not_found(id);
    SM_TRY(tx.commit());
  }
  // The row is gone for good; the files are only tidied. A name this
  // program did not write (a restored or edited database) is never followed.
  remove_stored_file(documents_dir(data_dir), doc.file_name, is_stored_document_name);
  if (doc.cover_name) remove_stored_file(covers_dir(data_dir), *doc.cover_name, is_cover_name);
  return {};
}

Status update_document_meta(db::Connection& conn, const std::string& id, const std::optional<std::string>& title,
                            const std::optional<std::string>& authors, const std::optional<int64_t>& page_count) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.prepare("UPDATE documents SET title = coalesce(?2, title), "
                                                 "authors = coalesce(?3, authors), "
                                                 "page_count = coalesce(?4, page_count) WHERE id = ?1"));
  stmt.bind(1, id).bind(2, title).bind(3, authors).bind(4, page_count);
  return stmt.run();
}

Result<int64_t> stamp_document_opened(db::Connection& conn, const std::string& id, const std::string& notebook_id) {
  // The latest opening and the stamp past it are one transaction: nothing
  // can open another document in between.
  SM_TRY_ASSIGN(db::Transaction tx, db::Transaction::begin(conn));
  SM_TRY(ensure_document_openings(conn, MirrorUse::Write));
  SM_TRY_ASSIGN(db::Statement max_stmt, conn.cached("SELECT max(opened_at) FROM temp.document_openings"));
  SM_TRY(max_stmt.step_row());
  SM_TRY_ASSIGN(std::optional<int64_t> latest, read_opt_int(max_stmt, 0));
  max_stmt.reset();
  int64_t candidate = 1;
  if (latest) candidate = *latest == std::numeric_limits<int64_t>::max() ? *latest : *latest + 1;
  int64_t stamp = std::max(now_millis(), candidate);

  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("UPDATE documents SET last_opened_at = ?3, last_notebook_id = ?2 "
                                                "WHERE id = ?1 AND EXISTS (SELECT 1 FROM notebook_documents nd "
                                                "WHERE nd.document_id = ?1 AND nd.notebook_id = ?2)"));
  stmt.bind(1, id).bind(2, notebook_id).bind(3, stamp);
  SM_TRY(stmt.run());
  if (conn.changes() == 0)
    return AppError::invalid_input("document " + id + " is not attached to notebook " + notebook_id);
  SM_TRY(tx.commit());
  return stamp;
}

Status store_document_cover(db::Connection& conn, const fs::path& data_dir, const std::string& id,
                            std::span<const uint8_t> png) {
  // The file name is made only from the id of a document that exists.
  SM_TRY_ASSIGN(Document doc, load_document(conn, data_dir, id));
  fs::path folder = covers_dir(data_dir);
  std::string name = doc.id + ".png";
  // A row id that is not one of ours (an edited or restored database) must
  // not steer the write out of the folder.
  if (!is_cover_name(name)) return AppError::invalid_input("document id " + doc.id + " cannot name a cover file");
  SM_TRY(ensure_dir(folder));
  SM_TRY(write_file_into_place(folder / name, png));
  Json meta = Json::object();
  meta["cover"] = name;  // persisted metadata key
  SM_TRY_ASSIGN(db::Statement stmt, conn.prepare("UPDATE documents SET metadata = ?2 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, dump_json(meta));
  return stmt.run();
}

}  // namespace stackmere::repo
