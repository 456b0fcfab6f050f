// Bringing one PDF or EPUB file into the library: its kind from the file
// name, the test that its content is of that kind, the SHA-256 of its content, the duplicate test by that hash, the
// stored copy "<sha256>.<kind>" and the new `documents` row. Reading titles,
// authors, page counts and covers is the page's work, stored afterwards with
// the document commands.
//
// An import comes in two steps so that the database waits only for the
// second: stage_document_import does the file work (the content tests, one
// read that hashes and copies into a working file, its flush) without the
// database; record_document_import, under the database mutex, looks the hash
// up, names the copy and inserts the row, one commit point per document.
//
// Threading: stage on any thread without a lock (its working file is its
// own); record holding the database mutex. Between the two another command,
// or another import of the same content, may run: the hash is looked up only
// in the record step, so the second of two equal files is the duplicate.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"
#include "repo/document_files.h"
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

// One file read, tested, hashed and copied into a working file of
// `documents`, with nothing recorded yet. Dropping it unrecorded removes the
// working file. Move-only.
struct StagedImport {
  std::string path;
  std::string kind;  // "pdf" or "epub"
  std::string hash;  // SHA-256 of the content, 64 lower-case hex digits
  std::unique_ptr<StagedCopy> copy;
};

// The file work of importing `path`: InvalidInput "unsupported file type:
// <path>" before anything is read; InvalidInput "not a PDF file: <path>" or
// "not an EPUB file: <path>" when the content is not of its kind
// (document_content.h); Io when the file cannot be read or copied. An EPUB's
// archive directory is read once before the copy. The file is read once,
// hashed (and a PDF's head tested) while it is copied into a locked working
// file in `documents`, which is then flushed to disk unless a stored copy of
// that content is already there. On failure no working file remains. A
// raised `ending` (may be null) stops the copy at its next block and the
// import with Io kProgramEndingCause (base/program_end.h).
Result<StagedImport> stage_document_import(const std::filesystem::path& data_dir, const std::string& path,
                                           const std::atomic<bool>* ending = nullptr);

// The database step of a staged import; the caller holds the database mutex.
// A duplicate (by hash) is returned as it is and nothing changes, except that
// a stored copy of it that has gone missing is put back from the staged copy.
// A new file's copy takes its stored name "<hash>.<kind>" (an existing copy
// of that name, complete as every such name is, is adopted as it is) and its
// row is inserted; the copy may remain when the insert then fails (Database).
// Reads nothing of the source file; `staged.copy` is used up either way.
Result<ImportResult> record_document_import(db::Connection& conn, const std::filesystem::path& data_dir,
                                            StagedImport& staged);

// Both steps at once, for a caller that holds the database mutex throughout
// (a benchmark, a tool); the command body takes it for the second step only.
Result<ImportResult> import_document_file(db::Connection& conn, const std::filesystem::path& data_dir,
                                          const std::string& path, const std::atomic<bool>* ending = nullptr);

}  // namespace stackmere::repo
