// Staging a backup archive for the next start; see stage.h.
//
// Order of work: open the archive (libzip, consistency checks on), find the
// database entry, check every entry's name, type and declared size before a
// single byte is written, then extract in central-directory order into a
// locked working folder, each file created new, streamed through an 8 KiB
// buffer and flushed, then check the staged database, flush the folders and
// rename the working folder to .restore-pending. Any failure removes the
// working folder; a kill leaves it for the next start to remove.
#include "backup/stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <functional>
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
#include "backup/removed_on_exit.h"
#include "backup/restore.h"
#include "backup/staged_database.h"
#include "backup/zip_errors.h"
#include "base/program_end.h"
#include "base/fd.h"
#include "base/file_writes.h"
#include "base/nul_free_path.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "base/working_files.h"
#include "repo/document_files.h"

namespace stackmere::backup {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferBytes = 8192;

// Serialises stagings in this process: two at once would mix their files in
// the one staging folder.
std::mutex g_staging_mutex;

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
  uint64_t size;        // declared uncompressed size
  bool hash_named;      // a document copy whose name is its content's SHA-256
};

// "documents/<64 hex>.pdf|epub", directly in the folder.
bool is_hash_named_document(const std::string& relative) {
  const std::string prefix = std::string(repo::kDocumentsFolder) + "/";
  return relative.rfind(prefix, 0) == 0 && repo::is_stored_document_name(relative.substr(prefix.size()));
}

// Refuses an entry whose declared sizes only filler reaches: checked before
// inflating anything, so a bomb costs no time and no disk. An entry that
// understates its size is stopped while it inflates (extract_file).
Status check_ratio(const std::string& name, uint64_t size, uint64_t compressed, const StageLimits& limits) {
  if (size < limits.ratio_checked_from || size / limits.max_ratio <= compressed) return {};
  return archive_error("entry " + name + " unpacks to " + std::to_string(size) + " bytes from " +
                       std::to_string(compressed) + ", more than " + std::to_string(limits.max_ratio) +
                       " times its size: refused as a zip bomb");
}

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

uint64_t add_capped(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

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

  struct statvfs space {};
  if (::statvfs(staging.c_str(), &space) != 0) return AppError::io_errno(errno);
  const uint64_t free_bytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  // What a file really takes on the disk: whole blocks. Tens of thousands of
  // small images take many times the bytes they hold.
  const uint64_t block = std::max<uint64_t>(space.f_frsize, 1);
  auto on_disk = [block](uint64_t size) { return add_capped(size, block - 1) / block * block; };

  std::vector<PlannedEntry> plan;
  plan.reserve(raw_names.size());
  std::set<std::string> seen;
  uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0) return archive_error(zip_get_error(archive));
    if ((st.valid & ZIP_STAT_NAME) == 0 || (st.valid & ZIP_STAT_SIZE) == 0 || (st.valid & ZIP_STAT_COMP_SIZE) == 0) {
      return archive_error("invalid Zip archive: entry without name or size");
    }
    std::optional<EntryPath> path;
    if (raw_names[i].find('\0') == std::string::npos) path = normalise_entry_name(st.name);
    if (!path) return archive_error("invalid Zip archive: Invalid file path");
    SM_TRY(check_entry_type(archive, i));
    if (!seen.insert(path->relative).second) return archive_error("invalid Zip archive: duplicate file name");
    const uint64_t size = path->is_folder ? 0 : st.size;
    const bool database = path->relative == kDatabaseFile || path->relative == kLegacyDatabaseFile;
    // The database is exempt from the ratio: a library after large deletions
    // is mostly freed pages of zeros and compresses past any ratio a book or
    // an image reaches. What it may unpack is still bounded by the free space
    // below and by its declared size while it inflates.
    if (!database) SM_TRY(check_ratio(path->relative, size, st.comp_size, limits));
    // The database counts twice: its check migrates a copy. A folder takes
    // a block of its own.
    const uint64_t taken = on_disk(path->is_folder ? block : size);
    total = add_capped(total, database ? add_capped(taken, taken) : taken);
    const bool hash_named = !path->is_folder && is_hash_named_document(path->relative);
    plan.push_back({i, std::move(*path), size, hash_named});
  }

  const std::string unpacks = "the archive unpacks to " + std::to_string(total) + " bytes, more than ";
  if (total > limits.max_unpacked_bytes) {
    return archive_error(unpacks + "the " + std::to_string(limits.max_unpacked_bytes) + " bytes allowed");
  }
  if (add_capped(total, limits.free_space_margin) > free_bytes) {
    return archive_error(unpacks + "the free space allows: " + std::to_string(free_bytes) + " bytes are free, and " +
                         std::to_string(limits.free_space_margin) + " of them must stay free");
  }
  return plan;
}

// The archive's own text for a failed write.
Status write_all_or_archive_error(int fd, const char* data, size_t size) {
  if (!write_all(fd, data, size).ok()) return archive_error("i/o error");
  return {};
}

Status extract_file(zip_t* archive, const PlannedEntry& entry, const fs::path& target,
                    const std::atomic<bool>* stop) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return archive_error("i/o error");
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return archive_error("i/o error");

  EntryReader in(zip_fopen_index(archive, entry.index, 0));
  if (in.get() == nullptr) return archive_error(zip_get_error(archive));
  char buffer[kBufferBytes];
  uint64_t written = 0;
  std::optional<Sha256> digest;
  if (entry.hash_named) digest.emplace();
  while (true) {
    SM_TRY(unless_program_ending(stop));
    zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
    if (n < 0) return archive_error(zip_file_get_error(in.get()));
    if (n == 0) break;
    written += static_cast<uint64_t>(n);
    if (written > entry.size) return archive_error("invalid Zip archive: entry larger than its recorded size");
    if (digest) digest->update(buffer, static_cast<size_t>(n));
    SM_TRY(write_all_or_archive_error(out.get(), buffer, static_cast<size_t>(n)));
  }
  if (written != entry.size) return archive_error("invalid Zip archive: entry smaller than its recorded size");
  if (digest && entry.path.relative.compare(std::string(repo::kDocumentsFolder).size() + 1, 64,
                                            digest->hex_digest()) != 0) {
    return AppError::invalid_input("not a Stackmere backup (the content of " + entry.path.relative +
                                   " does not hash to its name)");
  }
  // Durable before the page is told "staged": the next start moves these
  // files into place without looking inside them.
  if (::fsync(out.get()) != 0 || !out.close_checked().ok()) return archive_error("i/o error");
  return {};
}

// Extracts every planned entry below `staging` and answers the folders
// made on the way, which must be flushed before the staging is published.
Result<std::set<fs::path>> extract(zip_t* archive, const std::vector<PlannedEntry>& plan, const fs::path& staging,
                                   const std::atomic<bool>* stop, const std::function<void()>& after_entry) {
  std::set<fs::path> folders = {staging};
  for (const PlannedEntry& entry : plan) {
    const fs::path target = staging / entry.path.relative;
    if (entry.path.is_folder) {
      std::error_code ec;
      fs::create_directories(target, ec);
      if (ec) return archive_error("i/o error");
      for (fs::path f = target; f != staging && f.has_relative_path(); f = f.parent_path()) folders.insert(f);
    } else {
      SM_TRY(extract_file(archive, entry, target, stop));
      for (fs::path f = target.parent_path(); f != staging && f.has_relative_path(); f = f.parent_path()) {
        folders.insert(f);
      }
    }
    after_entry();
  }
  return folders;
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

}  // namespace

Status stage_backup_restore(const fs::path& data_dir, const fs::path& src, const StageLimits& limits) {
  return stage_backup_restore(data_dir, src, limits, [] {});
}

Status stage_backup_restore(const fs::path& data_dir, const fs::path& src, const StageLimits& limits,
                            const std::function<void()>& after_entry) {
  std::lock_guard<std::mutex> one_at_a_time(g_staging_mutex);
  const fs::path pending = data_dir / kRestoreStagingDir;
  std::error_code ec;
  fs::remove_all(pending, ec);  // an earlier staged restore is discarded, whatever follows
  SM_TRY(refuse_nul_in_path(src.native(), "archive"));
  fs::create_directories(data_dir, ec);
  if (ec) return AppError::io(ec);
  // Locked while it fills, so that a start meanwhile (another process on
  // this folder) leaves it alone; after a kill the next start removes it.
  SM_TRY_ASSIGN(WorkingEntry work, create_working_folder(data_dir, kRestoreWorkPrefix));
  RemovedOnExit staging(work.path());  // on every exit but a successful one
  const fs::path& staging_path = staging.path();

  // A named pipe picked in place of an archive would keep the open waiting
  // for a writer, with every later staging queued behind it.
  SM_TRY_ASSIGN(Fd source, open_regular_file(src));

  SM_TRY_ASSIGN(std::unique_ptr<Archive> archive, open_archive(source.get()));
  if (!entry_opens(archive->get(), kDatabaseFile) && !entry_opens(archive->get(), kLegacyDatabaseFile)) {
    return AppError::invalid_input(std::string("not a Stackmere backup (") + kDatabaseFile + " missing)");
  }

  SM_TRY_ASSIGN(std::vector<PlannedEntry> plan, plan_extraction(archive->get(), source.get(), staging_path, limits));
  SM_TRY_ASSIGN(std::set<fs::path> folders, extract(archive->get(), plan, staging_path, limits.stop, after_entry));

  const fs::path staged_db = staging_path / kDatabaseFile;
  const fs::path legacy_db = staging_path / kLegacyDatabaseFile;
  if (is_plain_file(legacy_db) && !is_plain_file(staged_db)) {
    fs::rename(legacy_db, staged_db, ec);
    if (ec) return AppError::io(ec);
  }
  if (!is_plain_file(staged_db)) {
    return AppError::invalid_input(std::string("not a Stackmere backup (") + kDatabaseFile + " missing)");
  }
  SM_TRY(check_staged_database(staged_db, data_dir));
  for (const fs::path& folder : folders) SM_TRY(sync_folder(folder));

  // The one commit point: until this rename nothing is pending, after it
  // the whole archive is.
  fs::remove_all(pending, ec);  // staged by another process meanwhile
  fs::rename(staging_path, pending, ec);
  if (ec) return AppError::io(ec);
  staging.keep();
  (void)sync_folder(data_dir);  // durability against power loss; a kill needs none
  return {};
}

}  // namespace stackmere::backup
