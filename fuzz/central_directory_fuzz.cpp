// The backup's central-directory reader on any file: it reads nothing
// outside the file, fails with the archive's text when the records cannot be
// walked, and never answers more names than it was allowed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "backup/central_directory.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One memory file, rewritten for each input: no disk, no leaked descriptors.
  static const int fd = memfd_create("archive", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

  constexpr uint64_t kMaxEntries = 64;
  auto names = stackmere::backup::read_raw_entry_names(fd, kMaxEntries);
  if (names.ok()) {
    FUZZ_CHECK(names->size() <= kMaxEntries);
    size_t total = 0;
    for (const auto& name : *names) total += name.size();
    FUZZ_CHECK(total <= size);
  } else {
    FUZZ_CHECK(names.error().cause().starts_with("backup archive error: "));
  }
  return 0;
}
