// Where an export (the backup archive, a notebook's Markdown outline) is
// written until it is complete, so that the folder the user chose never
// shows a working file: an unnamed file in the destination's folder
// (O_TMPFILE) that gets the destination's name only once it is whole. Where
// that file system has no unnamed files (or the destination is being
// replaced, for the instant between a link and a rename) the working file is
// a hidden one beside the destination, and its path is first recorded in a
// locked record file in the data directory, so that after a kill the next
// start (clear_export_leftovers) removes it. When the data directory's disk
// has no room for the record, the export goes on without one: a kill while
// the hidden file exists then leaves it behind.
//
// What this file deliberately does not do: know what is written (the
// archive's zip target is backup/archive_output.h).
//
// Threading: one export uses one ExportOutput on one thread; nothing here
// locks anything but its own working files.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/app_error.h"
#include "base/fd.h"
#include "base/working_files.h"

namespace stackmere::backup {

// Working files of exports in the data directory: database snapshots and
// records of hidden working files in chosen folders. Swept at start by
// these prefixes.
inline constexpr const char* kExportSnapshotPrefix = ".export-snapshot-";
inline constexpr const char* kExportRecordPrefix = ".export-record-";

// The moments an export passes, for tests that stop it there as a kill would.
enum class ExportStep {
  Write,        // one more piece of the content is in its working file
  HiddenNamed,  // the complete file has its hidden working name; dest is next
};
using ExportHook = std::function<void(ExportStep)>;

class ExportOutput {
 public:
  // Opens the working file for `dest` (an absolute path). Io when dest's
  // folder is missing or not writable, or dest is a folder; InvalidInput
  // when dest holds a NUL or is something else that is not a file (a pipe,
  // a device); then nothing exists anywhere. `at` (may be empty) is called
  // at each ExportStep.
  static Result<std::unique_ptr<ExportOutput>> open(const std::filesystem::path& dest,
                                                    const std::filesystem::path& data_dir, ExportHook at = {});
  // Until publish() succeeds, removes every working file and record: dest
  // stays as it was.
  ~ExportOutput();
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // The working file, open for reading and writing.
  int fd() const { return fd_.get(); }
  // Writes all of `size` bytes at `offset` of the working file. Io on
  // failure; Io kProgramEndingCause once the flag given to stop_when is
  // raised (base/program_end.h).
  Status write_at(const void* data, size_t size, off_t offset);
  // Makes every later write fail once `stop` (may be null) is raised.
  void stop_when(const std::atomic<bool>* stop) { stop_ = stop; }
  // Empties the working file.
  Status truncate();

  // Flushes the working file and gives it dest's name, replacing a file
  // there. Io on failure; dest is then as it was.
  Status publish();

 private:
  ExportOutput(std::filesystem::path dest, std::filesystem::path data_dir, ExportHook at)
      : dest_(std::move(dest)), data_dir_(std::move(data_dir)), at_(std::move(at)) {}
  Status open_named();
  // Records `working` in a new record file; success without a record when
  // the data directory has no room for one.
  Status record(const std::filesystem::path& working);
  Status write_record(const std::filesystem::path& working);
  void forget_record();

  std::filesystem::path dest_;
  std::filesystem::path data_dir_;
  ExportHook at_;
  const std::atomic<bool>* stop_ = nullptr;
  Fd fd_;
  bool unnamed_ = false;
  std::filesystem::path named_;  // the hidden working name beside dest, when there is one
  WorkingEntry record_;          // the record of `named_` in the data directory
  bool published_ = false;
};

// Writes all of `content` to `dest` (an absolute path) through an
// ExportOutput: dest is as it was, or holds all of it. Io on failure.
Status export_file(const std::filesystem::path& dest, const std::filesystem::path& data_dir,
                   std::string_view content, const ExportHook& at = {});

// Removes what a killed export left: snapshots in the data directory, and
// the hidden working files named by abandoned records (only files whose
// names have the working shape). Records and snapshots still locked by a
// running export stay. Failures are ignored.
void clear_export_leftovers(const std::filesystem::path& data_dir);

}  // namespace stackmere::backup
