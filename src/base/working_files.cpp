// Locked working files and the sweep of abandoned ones; see working_files.h.
//
// Locks, in the order taken: the parent folder's flock (shared by a
// creator, exclusive by a sweep), then one entry's flock. A creator takes
// its entry's lock without waiting (no one else can hold it yet); a sweep
// never waits for an entry's lock. Nothing else is locked meanwhile, so no
// cycle can form.
#include "base/working_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/ids.h"

namespace stackmere {

namespace fs = std::filesystem;

namespace {

int open_folder(const fs::path& dir) { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int lock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Runs `make` (which creates the entry and answers its open descriptor)
// under the parent's shared lock, then locks the entry.
template <class Make>
Result<WorkingEntry> create_locked(const fs::path& dir, const fs::path& path, Make make) {
  Fd parent(open_folder(dir));
  if (parent.get() < 0 || lock(parent.get(), LOCK_SH) != 0) return AppError::io_errno(errno);
  Fd entry(make());
  if (entry.get() < 0) return AppError::io_errno(errno);
  if (lock(entry.get(), LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    std::error_code ignored;
    fs::remove(path, ignored);
    return AppError::io_errno(err);
  }
  return WorkingEntry(std::move(entry), path);
}

bool has_shape(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() >= prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

Result<WorkingEntry> create_working_file(const fs::path& dir, std::string_view prefix, std::string_view suffix,
                                         mode_t mode) {
  const fs::path path = dir / (std::string(prefix) + new_uuid_v7() + std::string(suffix));
  return create_locked(dir, path, [&] {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  });
}

Result<WorkingEntry> create_working_folder(const fs::path& dir, std::string_view prefix) {
  const fs::path path = dir / (std::string(prefix) + new_uuid_v7());
  return create_locked(dir, path, [&] {
    if (::mkdir(path.c_str(), 0755) != 0) return -1;
    int fd = open_folder(path);
    if (fd < 0) {
      int err = errno;
      ::rmdir(path.c_str());
      errno = err;
    }
    return fd;
  });
}

size_t sweep_working_files(const fs::path& dir, std::string_view prefix, std::string_view suffix,
                           const std::function<void(int fd)>& before_removal) {
  Fd parent(open_folder(dir));
  if (parent.get() < 0 || lock(parent.get(), LOCK_EX) != 0) return 0;

  std::vector<std::string> candidates;
  if (DIR* listing = ::fdopendir(::dup(parent.get()))) {
    while (dirent* entry = ::readdir(listing)) {
      if (has_shape(entry->d_name, prefix, suffix)) candidates.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }

  size_t removed = 0;
  for (const std::string& name : candidates) {
    struct stat info {};
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode)) continue;
    Fd entry(::openat(parent.get(), name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
    if (entry.get() < 0 || lock(entry.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer still holds it
    if (before_removal) before_removal(entry.get());
    std::error_code ec;
    if (folder) {
      fs::remove_all(dir / name, ec);
    } else if (::unlinkat(parent.get(), name.c_str(), 0) != 0) {
      ec.assign(errno, std::generic_category());
    }
    if (!ec) ++removed;
  }
  return removed;
}

Status sync_folder(const fs::path& dir) {
  Fd folder(open_folder(dir));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) return AppError::io_errno(errno);
  return {};
}

}  // namespace stackmere
