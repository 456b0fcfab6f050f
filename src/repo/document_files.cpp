// See document_files.h. The temporary files are hidden names of their own
// shape (".incoming-<uuid>.part"), which neither import nor removal ever
// treats as a stored file.
#include "repo/document_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/file_writes.h"
#include "base/fd.h"
#include "base/ids.h"

namespace stackmere::repo {

namespace fs = std::filesystem;

fs::path documents_dir(const fs::path& data_dir) { return data_dir / kDocumentsFolder; }
fs::path covers_dir(const fs::path& data_dir) { return data_dir / kCoversFolder; }

namespace {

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

// Removes the temporary file unless disarmed.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {}
  ~TempFile() {
    if (armed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const fs::path& path() const { return path_; }
  void disarm() { armed_ = false; }

 private:
  fs::path path_;
  bool armed_ = true;
};

fs::path temp_name_beside(const fs::path& target) {
  return target.parent_path() / (".incoming-" + new_uuid_v7() + ".part");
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
  std::vector<uint8_t> buffer(size_t{1} << 16);
  while (true) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::io_errno(errno);
    }
    SM_TRY(write_all(out, buffer.data(), static_cast<size_t>(n)));
  }
}

// Flushes and closes `out`, then moves `temp` to `target`. With
// `keep_existing` an existing target wins and the temporary file is dropped.
Status finish_into_place(Fd& out, TempFile& temp, const fs::path& target, bool keep_existing) {
  if (::fsync(out.get()) != 0) return AppError::io_errno(errno);
  SM_TRY(out.close_checked());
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

Fd create_temp(const TempFile& temp) {
  return Fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

}  // namespace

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
  TempFile temp(temp_name_beside(target));
  Fd out = create_temp(temp);
  if (!out.ok()) {
    int err = errno;
    temp.disarm();  // nothing was created
    return AppError::io_errno(err);
  }
  SM_TRY(copy_contents(in.get(), out.get()));
  return finish_into_place(out, temp, target, /*keep_existing=*/true);
}

Status write_file_into_place(const fs::path& target, std::span<const uint8_t> bytes) {
  TempFile temp(temp_name_beside(target));
  Fd out = create_temp(temp);
  if (!out.ok()) {
    int err = errno;
    temp.disarm();
    return AppError::io_errno(err);
  }
  SM_TRY(write_all(out.get(), bytes.data(), bytes.size()));
  return finish_into_place(out, temp, target, /*keep_existing=*/false);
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
