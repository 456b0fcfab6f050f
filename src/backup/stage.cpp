// Staging a backup archive for the next start; see stage.h.
//
// Order of work: open the archive (libzip, consistency checks on), find the
// database entry, check every entry's name, type and declared size before a
// single byte is written, then extract in central-directory order, each file
// created new and streamed through an 8 KiB buffer, then check the staged
// database. Any failure removes the staging folder.
#include "backup/stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_paths.h"
#include "backup/central_directory.h"
#include "backup/entry_names.h"
#include "backup/restore.h"
#include "backup/staged_database.h"
#include "backup/zip_errors.h"
#include "base/file_writes.h"
#include "base/fd.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferBytes = 8192;

// Serialises stagings in this process: two at once would mix their files in
// the one staging folder.
std::mutex g_staging_mutex;

// Removes the staging folder on every exit but a successful one.
class StagingFolder {
 public:
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
  ~StagingFolder() {
    if (!kept_) {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

class Archive {
 public:
  explicit Archive(zip_t* archive) : archive_(archive) {}
  ~Archive() { zip_discard(archive_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* get() const { return archive_; }

 private:
  zip_t* archive_;
};

class EntryReader {
 public:
  explicit EntryReader(zip_file_t* file) : file_(file) {}
  ~EntryReader() {
    if (file_ != nullptr) zip_fclose(file_);
  }
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  zip_file_t* get() const { return file_; }

 private:
  zip_file_t* file_;
};

struct PlannedEntry {
  zip_uint64_t index;
  EntryPath path;
  uint64_t size;  // declared uncompressed size
};

Result<std::unique_ptr<Archive>> open_archive(int fd) {
  int dup_fd = ::dup(fd);
  if (dup_fd < 0) return AppError::io_errno(errno);
  int code = 0;
  zip_t* archive = zip_fdopen(dup_fd, ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    ::close(dup_fd);
    return archive_error(describe_zip_error(code));
  }
  return std::make_unique<Archive>(archive);
}

// Whether the entry exists and libzip can read it (not encrypted, a
// supported method).
bool entry_opens(zip_t* archive, const char* name) {
  zip_int64_t index = zip_name_locate(archive, name, ZIP_FL_ENC_RAW);
  if (index < 0) return false;
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return false;
  zip_fclose(file);
  return true;
}

// Refuses symbolic links and every other special file; folders and regular
// files (or entries from systems that record no Unix type) pass.
Status check_entry_type(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    return archive_error(zip_get_error(archive));
  }
  if (system != ZIP_OPSYS_UNIX) return {};
  const mode_t type = (attributes >> 16) & S_IFMT;
  if (type == S_IFLNK) return archive_error("invalid Zip archive: symbolic links are not allowed");
  if (type != 0 && type != S_IFREG && type != S_IFDIR) {
    return archive_error("invalid Zip archive: special files are not allowed");
  }
  return {};
}

// Every entry checked and its target decided, before anything is written.
Result<std::vector<PlannedEntry>> plan_extraction(zip_t* archive, int fd, const fs::path& staging,
                                                  const StageLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<uint64_t>(count) > limits.max_entries) {
    return archive_error("invalid Zip archive: too many entries");
  }
  SM_TRY_ASSIGN(std::vector<std::string> raw_names, read_raw_entry_names(fd, limits.max_entries));
  if (raw_names.size() != static_cast<size_t>(count)) {
    return archive_error("invalid Zip archive: inconsistent central directory");
  }

  std::vector<PlannedEntry> plan;
  plan.reserve(raw_names.size());
  std::set<std::string> seen;
  uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0) return archive_error(zip_get_error(archive));
    if ((st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
      return archive_error("invalid Zip archive: entry without name or size");
    }
    std::optional<EntryPath> path;
    if (raw_names[i].find('\0') == std::string::npos) path = normalise_entry_name(st.name);
    if (!path) return archive_error("invalid Zip archive: Invalid file path");
    SM_TRY(check_entry_type(archive, i));
    if (!seen.insert(path->relative).second) return archive_error("invalid Zip archive: duplicate file name");
    const uint64_t size = path->is_folder ? 0 : st.size;
    total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    plan.push_back({i, std::move(*path), size});
  }

  struct statvfs space {};
  if (::statvfs(staging.c_str(), &space) != 0) return AppError::io_errno(errno);
  const uint64_t free_bytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  if (total > free_bytes || total > limits.max_unpacked_bytes) {
    return archive_error("the archive unpacks to " + std::to_string(total) +
                         " bytes, more than the free space allows");
  }
  return plan;
}

// The archive's own text for a failed write.
Status write_all_or_archive_error(int fd, const char* data, size_t size) {
  if (!write_all(fd, data, size).ok()) return archive_error("i/o error");
  return {};
}

Status extract_file(zip_t* archive, const PlannedEntry& entry, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return archive_error("i/o error");
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return archive_error("i/o error");

  EntryReader in(zip_fopen_index(archive, entry.index, 0));
  if (in.get() == nullptr) return archive_error(zip_get_error(archive));
  char buffer[kBufferBytes];
  uint64_t written = 0;
  while (true) {
    zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
    if (n < 0) return archive_error(zip_file_get_error(in.get()));
    if (n == 0) break;
    written += static_cast<uint64_t>(n);
    if (written > entry.size) return archive_error("invalid Zip archive: entry larger than its recorded size");
    SM_TRY(write_all_or_archive_error(out.get(), buffer, static_cast<size_t>(n)));
  }
  if (written != entry.size) return archive_error("invalid Zip archive: entry smaller than its recorded size");
  // Durable before the page is told "staged": the next start moves these
  // files into place without looking inside them.
  if (::fsync(out.get()) != 0 || !out.close_checked().ok()) return archive_error("i/o error");
  return {};
}

Status extract(zip_t* archive, const std::vector<PlannedEntry>& plan, const fs::path& staging) {
  for (const PlannedEntry& entry : plan) {
    const fs::path target = staging / entry.path.relative;
    if (entry.path.is_folder) {
      std::error_code ec;
      fs::create_directories(target, ec);
      if (ec) return archive_error("i/o error");
      continue;
    }
    SM_TRY(extract_file(archive, entry, target));
  }
  return {};
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

}  // namespace

Status stage_backup_restore(const fs::path& data_dir, const fs::path& src, const StageLimits& limits) {
  std::lock_guard<std::mutex> one_at_a_time(g_staging_mutex);
  const fs::path staging_path = data_dir / kRestoreStagingDir;
  std::error_code ec;
  fs::remove_all(staging_path, ec);
  fs::create_directories(staging_path, ec);
  if (ec) return AppError::io(ec);
  StagingFolder staging(staging_path);

  Fd source(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return AppError::io_errno(errno);
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return AppError::io_errno(errno);
  if (S_ISDIR(info.st_mode)) return AppError::io_errno(EISDIR);

  SM_TRY_ASSIGN(std::unique_ptr<Archive> archive, open_archive(source.get()));
  if (!entry_opens(archive->get(), kDatabaseFile) && !entry_opens(archive->get(), kLegacyDatabaseFile)) {
    return AppError::invalid_input(std::string("not a Stackmere backup (") + kDatabaseFile + " missing)");
  }

  SM_TRY_ASSIGN(std::vector<PlannedEntry> plan, plan_extraction(archive->get(), source.get(), staging_path, limits));
  SM_TRY(extract(archive->get(), plan, staging_path));

  const fs::path staged_db = staging_path / kDatabaseFile;
  const fs::path legacy_db = staging_path / kLegacyDatabaseFile;
  if (is_plain_file(legacy_db) && !is_plain_file(staged_db)) {
    fs::rename(legacy_db, staged_db, ec);
    if (ec) return AppError::io(ec);
  }
  if (!is_plain_file(staged_db)) {
    return AppError::invalid_input(std::string("not a Stackmere backup (") + kDatabaseFile + " missing)");
  }
  SM_TRY(check_staged_database(staged_db));
  staging.keep();
  return {};
}

}  // namespace stackmere::backup
