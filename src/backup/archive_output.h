// Where a backup archive is written until it is complete, so that the
// folder the user chose never shows a working file: an unnamed file in the
// destination's folder (O_TMPFILE) that gets the destination's name only
// once it is whole. Where that file system has no unnamed files (or the
// destination is being replaced, for the instant between a link and a
// rename) the working file is a hidden one beside the destination, and its
// path is first recorded in a locked record file in the data directory, so
// that after a kill the next start (clear_export_leftovers) removes it.
//
// Also the export's other working file, the database snapshot, which lives
// in the data directory under a locked working name.
//
// Threading: the export holds the database mutex; nothing here locks more.
#pragma once

#include <zip.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/app_error.h"
#include "base/fd.h"
#include "base/working_files.h"

namespace stackmere::backup {

// Working files of exports in the data directory: database snapshots and
// records of archives being written. Swept at start by this prefix.
inline constexpr const char* kExportSnapshotPrefix = ".export-snapshot-";
inline constexpr const char* kExportRecordPrefix = ".export-record-";

// The moments an export passes, for tests that stop it there as a kill would.
enum class ExportStep {
  ArchiveWrite,  // one more piece of the archive is in its working file
  HiddenNamed,   // the complete archive has its hidden working name; dest is next
};
using ExportHook = std::function<void(ExportStep)>;

class ArchiveOutput {
 public:
  // Opens the working file for `dest` (an absolute path). Io when dest's
  // folder is missing or not writable; then nothing exists anywhere. `at`
  // (may be empty) is called at each ExportStep.
  static Result<std::unique_ptr<ArchiveOutput>> open(const std::filesystem::path& dest,
                                                     const std::filesystem::path& data_dir, ExportHook at = {});
  // Until publish() succeeds, removes every working file and record: dest
  // stays as it was.
  ~ArchiveOutput();
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;

  // A libzip source that writes into the working file, for
  // zip_open_from_source with ZIP_TRUNCATE. The source refers to this
  // object, which must outlive the archive.
  Result<zip_source_t*> make_zip_target();

  // Flushes the working file and gives it dest's name, replacing a file
  // there. Io on failure; dest is then as it was.
  Status publish();

  // The Io error (with the system's text) of a write to the working file
  // that made libzip fail, if one did.
  const std::optional<AppError>& write_failure() const { return write_failure_; }

 private:
  ArchiveOutput(std::filesystem::path dest, std::filesystem::path data_dir)
      : dest_(std::move(dest)), data_dir_(std::move(data_dir)) {}
  Status open_named();
  Status record(const std::filesystem::path& working);
  void forget_record();

  std::filesystem::path dest_;
  std::filesystem::path data_dir_;
  ExportHook at_;
  Fd fd_;
  bool unnamed_ = false;
  std::filesystem::path named_;  // the hidden working name beside dest, when there is one
  WorkingEntry record_;          // the record of `named_` in the data directory
  bool published_ = false;

  // What the zip target has written: its write position and the end of
  // the data.
  zip_uint64_t offset_ = 0;
  zip_uint64_t end_ = 0;
  zip_error_t error_{};
  std::optional<AppError> write_failure_;
  static zip_int64_t zip_target(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
};

// Removes what a killed export left: snapshots in the data directory, and
// the hidden working archives named by abandoned records (only files whose
// names have the working shape). Records and snapshots still locked by a
// running export stay. Failures are ignored.
void clear_export_leftovers(const std::filesystem::path& data_dir);

}  // namespace stackmere::backup
