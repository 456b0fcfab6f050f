// The backup archive's working file (backup/export_output.h: out of sight in
// the chosen folder until complete, swept at start after a kill) as a
// libzip target.
//
// Threading: the export holds the database mutex; nothing here locks more.
#pragma once

#include <zip.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "backup/export_output.h"
#include "base/app_error.h"

namespace stackmere::backup {

class ArchiveOutput {
 public:
  // Opens the working file for `dest` (an absolute path). Refuses what
  // ExportOutput::open refuses; then nothing exists anywhere. `at`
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
  Status publish() { return file_->publish(); }
  // See ExportOutput::stop_when.
  void stop_when(const std::atomic<bool>* stop) { file_->stop_when(stop); }

  // The Io error (with the system's text) of a write to the working file
  // that made libzip fail, if one did.
  const std::optional<AppError>& write_failure() const { return write_failure_; }

 private:
  explicit ArchiveOutput(std::unique_ptr<ExportOutput> file);

  std::unique_ptr<ExportOutput> file_;

  // What the zip target has written: its write position and the end of
  // the data.
  zip_uint64_t offset_ = 0;
  zip_uint64_t end_ = 0;
  zip_error_t error_{};
  std::optional<AppError> write_failure_;
  static zip_int64_t zip_target(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
};

}  // namespace stackmere::backup
