// The backup archive's zip target; see archive_output.h.
//
// The zip target is a libzip read/write source over the export's working
// file: libzip asks it to begin, write, seek and commit, and nothing else
// ever names a file. The initial archive is empty (ZIP_TRUNCATE).
#include "backup/archive_output.h"

#include "backup/zip_errors.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

// Lets libzip write an archive into the export's working file. make_zip_target hands libzip a
// source whose callback is zip_target, with this object as its state; closing the archive then
// drives the callback through begin, writes, seeks and commit. offset_ and end_ follow the write
// position and the length, while error_ holds what libzip asks for after a failure. A successful
// close does not name the file, so publish() has to follow it.
Result<std::unique_ptr<ArchiveOutput>> ArchiveOutput::open(const fs::path& dest, const fs::path& data_dir,
                                                          ExportHook at) {
  SM_TRY_ASSIGN(std::unique_ptr<ExportOutput> file, ExportOutput::open(dest, data_dir, std::move(at)));
  return std::unique_ptr<ArchiveOutput>(new ArchiveOutput(std::move(file)));
}

ArchiveOutput::ArchiveOutput(std::unique_ptr<ExportOutput> file) : file_(std::move(file)) { zip_error_init(&error_); }

ArchiveOutput::~ArchiveOutput() { zip_error_fini(&error_); }

Result<zip_source_t*> ArchiveOutput::make_zip_target() { return function_source(&ArchiveOutput::zip_target, this); }

zip_int64_t ArchiveOutput::zip_target(void* self_ptr, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* self = static_cast<ArchiveOutput*>(self_ptr);
  // libzip learns of a failure from -1 and then fetches the details with ZIP_SOURCE_ERROR, so
  // error_ must be set before returning.
  auto fail = [self](int zip_code, int system) -> zip_int64_t {
    zip_error_set(&self->error_, zip_code, system);
    return -1;
  };
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      // The list ends at -1. A command added to the switch has to be named here too, since libzip
      // goes by this answer.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = 0;  // the archive starts empty
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    // The working file is already open and belongs to file_, so these have nothing to do. A read
    // returning 0 means end of data, which agrees with the size 0 given above.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_COMMIT_WRITE:  // flushed and named by publish()
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
      if (Status emptied = self->file_->truncate(); !emptied.ok()) {
        // The libzip code says only that a write failed; the error with its system text is kept
        // for write_failure().
        self->write_failure_ = emptied.take_error();
        return fail(ZIP_ER_WRITE, 0);
      }
      self->offset_ = self->end_ = 0;
      return 0;
    case ZIP_SOURCE_WRITE: {
      Status written = self->file_->write_at(data, length, static_cast<off_t>(self->offset_));
      if (!written.ok()) {
        self->write_failure_ = written.take_error();
        return fail(ZIP_ER_WRITE, 0);
      }
      self->offset_ += length;
      // Writing after a seek back must not shorten the data: with 100 bytes written, a seek to 40
      // and a write of 10 leave offset_ at 50 and end_ at 100.
      if (self->offset_ > self->end_) self->end_ = self->offset_;
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      // Turns the seek request into an absolute position between 0 and end_. On a bad request it
      // fills error_ itself, so fail() is not needed.
      zip_int64_t to = zip_source_seek_compute_offset(self->offset_, self->end_, data, length, &self->error_);
      if (to < 0) return -1;
      self->offset_ = static_cast<zip_uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(self->offset_);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error_, data, length);
    default:
      return fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace stackmere::backup
