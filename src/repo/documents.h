// The `documents` table: the Document record the page receives, its row
// mapping, and the reads and changes of one document row with its stored
// files (removal, metadata, opening stamps, covers). Import lives in
// document_import.h; chapters in chapters.h.
//
// Every function takes the open connection and runs under the database mutex,
// which the command body holds for the whole call; file work included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The twelve columns every document query selects first, in this order; a
// query that counts cards appends `card_count` as column 12. Persisted column
// names.
inline constexpr const char* kDocumentColumns =
    "id, kind, title, authors, file_hash, file_name, page_count, added_at, last_opened_at, metadata, "
    "reading_position, content_indexed_at";

struct Document {
  std::string id;
  std::string kind;  // "pdf" | "epub"
  std::string title;
  std::optional<std::string> authors;
  std::string file_hash;
  std::string file_name;  // stored copy inside `documents`
  std::optional<int64_t> page_count;
  int64_t added_at = 0;
  std::optional<int64_t> last_opened_at;
  std::optional<std::string> reading_position;
  std::optional<int64_t> content_indexed_at;
  int64_t card_count = 0;
  std::string file_path;                  // absolute, as text
  std::optional<std::string> cover_path;  // absolute, as text
  std::optional<std::string> cover_name;  // from `metadata`; never sent to the page
};

// The page's JSON form; keys and their order are part of the page contract.
Json document_json(const Document& doc);

// Maps a row selected with kDocumentColumns (and optionally card_count). A
// column of the wrong type fails with Database; damaged `metadata` only means
// no cover; an unreadable column 12 means cardCount 0.
Result<Document> document_from_row(const db::Statement& row, const std::filesystem::path& data_dir);
// Every row `stmt` still gives, each mapped by document_from_row.
Result<std::vector<Document>> documents_from_rows(db::Statement& stmt, const std::filesystem::path& data_dir);

// One document, cardCount 0. NotFound "document <id>" when there is none.
Result<Document> load_document(db::Connection& conn, const std::filesystem::path& data_dir, const std::string& id);

// Every document, newest import first, each with its live cards in all
// notebooks.
Result<std::vector<Document>> list_all_documents(db::Connection& conn, const std::filesystem::path& data_dir);

// The document whose content hash is `hash`, or none.
Result<std::optional<Document>> find_document_by_hash(db::Connection& conn, const std::filesystem::path& data_dir,
                                                      const std::string& hash);

// Removes the document in one transaction: memberships go, its cards and
// reading sessions stay without a source, its text indexes go, its automatic
// notebook becomes an ordinary one. After the commit its stored copy and cover
// are deleted, but only files whose names this program writes; failures to
// delete are ignored. NotFound "document <id>" (nothing changed); a database
// failure rolls everything back and leaves the files.
Status purge_document(db::Connection& conn, const std::filesystem::path& data_dir, const std::string& id);

// Replaces the given fields, leaving the others; an unknown id changes nothing
// and succeeds.
Status update_document_meta(db::Connection& conn, const std::string& id, const std::optional<std::string>& title,
                            const std::optional<std::string>& authors, const std::optional<int64_t>& page_count);

// Records an opening of `id` in `notebook_id` with a stamp above every earlier
// stamp of the library and returns it. InvalidInput "document <id> is not
// attached to notebook <nb>" when the pair is not a membership (nothing
// changed).
Result<int64_t> stamp_document_opened(db::Connection& conn, const std::string& id, const std::string& notebook_id);

// Writes `png` as the document's cover (replacing any previous one), then
// points `metadata` at it. NotFound when there is no such document (nothing
// written); Io when the file cannot be written (metadata unchanged).
Status store_document_cover(db::Connection& conn, const std::filesystem::path& data_dir, const std::string& id,
                            std::span<const uint8_t> png);

}  // namespace stackmere::repo
