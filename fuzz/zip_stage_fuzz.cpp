// The restore stager on any archive: it writes only inside the data
// directory's staging folder, either stages the whole archive (a database
// file and nothing but plain files and folders, no link among them) or
// leaves nothing staged, and fails with a text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/restore.h"
#include "backup/stage.h"
#include "fuzz_checks.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for the whole run, in memory when the system has one,
// so that the stager's flushes cost little; removed at exit.
const fs::path& scratch() {
  static const fs::path path = [] {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/stackmere-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch(), ignored);
    });
    return fs::path(pattern);
  }();
  return path;
}

size_t count_entries(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stackmere::backup;
  const fs::path archive = scratch() / "in.zip";
  const fs::path data_dir = scratch() / "data";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }

  StageLimits limits;
  limits.max_entries = 64;
  limits.max_unpacked_bytes = 4u << 20;
  const auto staged = stage_backup_restore(data_dir, archive, limits);

  // Nothing written beside the data directory.
  FUZZ_CHECK(count_entries(scratch()) == 2);
  const fs::path pending = data_dir / stackmere::kRestoreStagingDir;
  if (staged.ok()) {
    FUZZ_CHECK(count_entries(data_dir) == 1);
    FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(pending / "stackmere.db")));
    for (const auto& entry : fs::recursive_directory_iterator(pending)) {
      const auto status = fs::symlink_status(entry.path());
      FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
    }
  } else {
    FUZZ_CHECK(!staged.error().message().empty());
    // Nothing staged and no working folder left behind.
    FUZZ_CHECK(count_entries(data_dir) == 0);
  }
  std::error_code ignored;
  fs::remove_all(data_dir, ignored);
  return 0;
}
