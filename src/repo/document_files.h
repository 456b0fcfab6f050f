// Where the library keeps its files inside the application data directory,
// and which stored names this program writes: the copy of an imported file is
// "<sha256>.<kind>" in `documents`, a cover is "<document id>.png" in
// `covers`. Also the two file operations whose safety matters: writing a file
// so that no half-written file ever appears under its final name, and deleting
// a stored file only when its name is one of ours.
//
// The folder names and file-name shapes are persisted (rows, backups) and are
// part of the page contract (the page loads the files by path).
//
// Threading: a final name is only ever made (renamed into place) or removed
// by callers holding the database mutex, which serialises those steps with
// the rows that name the files. A working file is its writer's own and may
// be filled without the mutex (an import's copy is).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace stackmere::repo {

inline constexpr const char* kDocumentsFolder = "documents";  // persisted folder name
inline constexpr const char* kCoversFolder = "covers";        // persisted folder name

std::filesystem::path documents_dir(const std::filesystem::path& data_dir);
std::filesystem::path covers_dir(const std::filesystem::path& data_dir);

// "<64 lower-case hex digits>.pdf" or "….epub".
bool is_stored_document_name(std::string_view name);
// "<lower-case hyphenated UUID>.png".
bool is_cover_name(std::string_view name);

// Creates `dir` and its missing parents; an existing folder is no error.
Status ensure_dir(const std::filesystem::path& dir);

// Copies `source` to `target` by way of a locked temporary file in the
// target's folder that is flushed to disk and then renamed into place, so `target`
// either does not exist or holds the whole copy. An existing `target` is left
// untouched (success). On failure the temporary file is removed and `target`
// is unchanged; the error is Io.
Status copy_file_into_place(const std::filesystem::path& source, const std::filesystem::path& target);

// A whole copy of a file waiting in a locked temporary file, made by one read
// of the source, for a caller that learns the copy's final name only from its
// content. Dropping it unplaced removes the temporary file.
class StagedCopy {
 public:
  struct Parts;
  explicit StagedCopy(std::unique_ptr<Parts> parts);
  ~StagedCopy();
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  // Flushes the copy to disk, so that place() has only the rename left to
  // do: a gigabyte's flush takes seconds, which the caller may spend
  // without the database mutex. Io on failure. Optional, at most once.
  Status flush();

  // Flushes the copy to disk (unless flush() did) and renames it to `target`
  // (in the folder it was staged in), so `target` either does not exist or
  // holds the whole copy. An existing `target` is left untouched (success)
  // and the copy dropped. Io on failure. Call at most once, holding the
  // database mutex.
  Status place(const std::filesystem::path& target);

 private:
  std::unique_ptr<Parts> parts_;
};

// Called with each block of the source as it is copied, in order. A failure
// stops the copy there.
using BlockSink = std::function<Status(const uint8_t* data, size_t size)>;

// Copies `source` into a new locked temporary file in `folder`, handing every
// block read to `on_block` on the way. Io when the source cannot be read or
// the copy written, or the failure `on_block` answered; then no temporary
// file remains.
Result<std::unique_ptr<StagedCopy>> stage_copy(const std::filesystem::path& source,
                                               const std::filesystem::path& folder, const BlockSink& on_block);

// Writes `bytes` to `target`, replacing it, by the same temporary-file route:
// a failed write leaves the previous file as it was. Io on failure.
Status write_file_into_place(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Removes the temporary files of copies and writes into `documents` and
// `covers`, and of whole-file writes into the data directory itself (the
// settings files) and its `images` folder, that a killed process left: only
// those no running writer (in this process or another one on the same
// folder) still holds. Called at start-up; answers how many were removed.
size_t sweep_write_leftovers(const std::filesystem::path& data_dir);

// Deletes `folder`/`name` when `name` passes `is_ours` and the resulting path
// lies directly inside `folder`; anything else, and any failure to delete, is
// ignored. Returns whether a file was deleted.
bool remove_stored_file(const std::filesystem::path& folder, std::string_view name,
                        bool (*is_ours)(std::string_view));

}  // namespace stackmere::repo
