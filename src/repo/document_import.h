// Bringing one PDF or EPUB file into the library: its kind from the file
// name, the test that its content is of that kind, the SHA-256 of its content, the duplicate test by that hash, the
// stored copy "<sha256>.<kind>" and the new `documents` row. Reading titles,
// authors, page counts and covers is the page's work, stored afterwards with
// the document commands.
//
// Threading: the caller holds the database mutex for the whole import, file
// work included, so no other writer of the `documents` folder runs meanwhile.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/documents.h"

namespace stackmere::repo {

struct ImportResult {
  Document document;       // the new document, or the one already holding this content
  bool duplicate = false;  // true: nothing was added
};

// Page contract: {document, duplicate}.
Json import_result_json(const ImportResult& result);

// "pdf" or "epub" from the extension of the path's last component (ASCII
// case ignored); none for anything else, for no extension, and for a name
// whose only full stop leads it.
std::optional<std::string> document_kind_for_path(std::string_view path);

// The last component without its final extension; "Untitled" when the path
// has no last component.
std::string title_for_path(std::string_view path);

// The SHA-256 of the file's content as 64 lower-case hex digits, read through
// one 64 KiB buffer. Io when the file cannot be opened or read.
Result<std::string> sha256_file(const std::filesystem::path& path);

// Imports `path`: InvalidInput "unsupported file type: <path>" before anything
// is read; InvalidInput "not a PDF file: <path>" or "not an EPUB file: <path>"
// when the content is not of its kind (document_content.h), with nothing kept
// or recorded; Io when the file cannot be read or copied; a duplicate (by
// hash) is returned as it is and nothing changes, except that a stored copy
// of it that has gone missing is put back from the file. An EPUB's archive directory
// is read once before the copy. The file is read once, hashed (and a PDF's
// head tested) while it is copied into a temporary file in `documents`; a new file's copy
// then takes its stored name (an existing copy of that name is adopted as it
// is) and its row is inserted; the copy may remain when the insert then fails.
// A raised `ending` (may be null) stops the copy at its next block, and an
// import it stops before the copy is named fails with Io kProgramEndingCause
// leaving nothing behind: no stored copy, no row (base/program_end.h).
Result<ImportResult> import_document_file(db::Connection& conn, const std::filesystem::path& data_dir,
                                          const std::string& path, const std::atomic<bool>* ending = nullptr);

}  // namespace stackmere::repo
