// See document_files.h. The temporary files are locked working files
// (base/working_files.h) of their own shape (".incoming-<uuid>.part"), which
// neither import nor removal ever treats as a stored file.
#include "repo/document_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "base/fd.h"
#include "base/file_writes.h"
#include "base/regular_file.h"
#include "base/working_files.h"
#include "repo/excerpt_images.h"

namespace stackmere::repo {

namespace fs = std::filesystem;

fs::path documents_dir(const fs::path& data_dir) { return data_dir / kDocumentsFolder; }
fs::path covers_dir(const fs::path& data_dir) { return data_dir / kCoversFolder; }

namespace {

constexpr const char* kIncomingPrefix = ".incoming-";
constexpr const char* kIncomingSuffix = ".part";

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool all_lower_hex(std::string_view s) {
  for (char c : s)
    if (!is_lower_hex(c)) return false;
  return true;
}

bool is_uuid_text(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_place ? s[i] != '-' : !is_lower_hex(s[i])) return false;
  }
  return true;
}

// The locked working file a copy or write fills; removed unless it was
// renamed into place. Its lock (base/working_files.h) tells the start-up
// sweep that a running writer still owns it.
class TempFile {
 public:
  explicit TempFile(WorkingEntry entry) : entry_(std::move(entry)) {}
  ~TempFile() {
    if (armed_) ::unlink(entry_.path().c_str());  // before the lock drops with the descriptor
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return entry_.fd(); }
  const fs::path& path() const { return entry_.path(); }
  void disarm() { armed_ = false; }

 private:
  WorkingEntry entry_;
  bool armed_ = true;
};

Result<std::unique_ptr<TempFile>> create_temp_beside(const fs::path& target) {
  SM_TRY_ASSIGN(WorkingEntry entry, create_working_file(target.parent_path(), kIncomingPrefix, kIncomingSuffix));
  return std::make_unique<TempFile>(std::move(entry));
}

// One read of the source feeds both the sink and the copy. (Mapping the
// source instead costs more than the extra copy here: page faults are dear
// on virtual machines.) The block is small enough to stay in the core's own
// cache between the read, the sink and the write: with 1 MiB blocks each pass
// went out to memory, and a 1 GiB copy with its hash took three to four times
// the processor time of 64 KiB blocks.
Status copy_through_sink(int in, int out, const BlockSink& on_block) {
  std::vector<uint8_t> buffer(size_t{64} << 10);
  while (true) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::io_errno(errno);
    }
    SM_TRY(on_block(buffer.data(), static_cast<size_t>(n)));
    SM_TRY(write_all(out, buffer.data(), static_cast<size_t>(n)));
  }
}

// The kernel's in-place copy where the file systems allow it, else a plain
// read/write loop.
Status copy_contents(int in, int out) {
  bool kernel_copy = true;
  while (kernel_copy) {
    ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n == 0) return {};
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) {
      kernel_copy = false;  // nothing or a prefix was copied; go on from the current offsets
    } else {
      return AppError::io_errno(errno);
    }
  }
  return copy_through_sink(in, out, [](const uint8_t*, size_t) -> Status { return {}; });
}

// Flushes `temp` (unless `flushed`), then moves it to `target`, still
// locked, so that no sweep can take it between the two. With
// `keep_existing` an existing target wins and the temporary file is dropped.
Status finish_into_place(TempFile& temp, const fs::path& target, bool keep_existing, bool flushed = false) {
  if (!flushed && ::fsync(temp.fd()) != 0) return AppError::io_errno(errno);
  if (keep_existing) {
    if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      temp.disarm();
      return {};
    }
    if (errno == EEXIST) return {};  // the temporary file goes with `temp`
    if (errno != EINVAL && errno != ENOSYS) return AppError::io_errno(errno);
    // A file system without no-replace renames: the database mutex keeps
    // other writers of this folder out between the test and the rename.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return {};
  }
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return AppError::io_errno(errno);
  temp.disarm();
  return {};
}

}  // namespace

struct StagedCopy::Parts {
  std::unique_ptr<TempFile> temp;
  bool flushed = false;
  bool placed = false;
};

StagedCopy::StagedCopy(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
StagedCopy::~StagedCopy() = default;

Status StagedCopy::flush() {
  if (parts_->flushed || parts_->placed) return AppError::io_errno(EINVAL);
  if (::fsync(parts_->temp->fd()) != 0) return AppError::io_errno(errno);
  parts_->flushed = true;
  return {};
}

Status StagedCopy::place(const fs::path& target) {
  if (parts_->placed) return AppError::io_errno(EINVAL);
  parts_->placed = true;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return {};  // no flush for a copy that is dropped
  return finish_into_place(*parts_->temp, target, /*keep_existing=*/true, parts_->flushed);
}

Result<std::unique_ptr<StagedCopy>> stage_copy(const fs::path& source, const fs::path& folder,
                                               const BlockSink& on_block) {
  SM_TRY_ASSIGN(Fd in, open_regular_file(source));
  auto parts = std::make_unique<StagedCopy::Parts>();
  // The name given only fixes the folder the temporary file is made in.
  SM_TRY_ASSIGN(parts->temp, create_temp_beside(folder / "staged"));
  SM_TRY(copy_through_sink(in.get(), parts->temp->fd(), on_block));
  return std::make_unique<StagedCopy>(std::move(parts));
}

bool is_stored_document_name(std::string_view name) {
  size_t dot = name.find('.');
  if (dot != 64) return false;
  std::string_view kind = name.substr(65);
  return all_lower_hex(name.substr(0, 64)) && (kind == "pdf" || kind == "epub");
}

bool is_cover_name(std::string_view name) {
  return name.size() == 40 && name.substr(36) == ".png" && is_uuid_text(name.substr(0, 36));
}

Status ensure_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return AppError::io(ec);
  return {};
}

Status copy_file_into_place(const fs::path& source, const fs::path& target) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return AppError::io_errno(errno);
  SM_TRY_ASSIGN(std::unique_ptr<TempFile> temp, create_temp_beside(target));
  SM_TRY(copy_contents(in.get(), temp->fd()));
  return finish_into_place(*temp, target, /*keep_existing=*/true);
}

Status write_file_into_place(const fs::path& target, std::span<const uint8_t> bytes) {
  SM_TRY_ASSIGN(std::unique_ptr<TempFile> temp, create_temp_beside(target));
  SM_TRY(write_all(temp->fd(), bytes.data(), bytes.size()));
  return finish_into_place(*temp, target, /*keep_existing=*/false);
}

size_t sweep_write_leftovers(const fs::path& data_dir) {
  return sweep_working_files(documents_dir(data_dir), kIncomingPrefix, kIncomingSuffix) +
         sweep_working_files(covers_dir(data_dir), kIncomingPrefix, kIncomingSuffix) +
         sweep_atomic_write_leftovers_in(data_dir) + sweep_atomic_write_leftovers_in(data_dir / kImagesFolder);
}

bool remove_stored_file(const fs::path& folder, std::string_view name, bool (*is_ours)(std::string_view)) {
  if (!is_ours(name)) return false;
  fs::path target = folder / std::string(name);
  // The shape test already excludes separators and dot segments; the lexical
  // test keeps that promise should the shapes ever widen.
  if (target.lexically_normal().parent_path() != folder.lexically_normal()) return false;
  return ::unlink(target.c_str()) == 0;
}

}  // namespace stackmere::repo
