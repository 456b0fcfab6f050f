// SmallDisk: a file system of a few megabytes (tmpfs) of one test's own,
// mounted in a mount namespace private to this test process, for what
// happens when the disk under the library fills up. The mount is gone when
// the SmallDisk is dropped, and with the process in any case; nothing of it
// is seen outside the process.
//
// What this file deliberately does not do: pretend. Where this process may
// not mount (no privilege, a sandbox), there is no SmallDisk and the test
// skips.
//
// Threading: make it on the test's thread before any thread that should see
// it starts (a TestApp's dispatcher): a thread started earlier keeps the
// mounts it had.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace stackmere::testing {

class SmallDisk {
 public:
  // Mounts `bytes` of tmpfs on a new empty folder. Null, with the reason in
  // `why_not`, when this process cannot.
  static std::unique_ptr<SmallDisk> mount(size_t bytes, std::string* why_not);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::filesystem::path& root() const { return where_.path(); }

  // Takes every free byte but `leave` (rounded down to whole pages, the
  // file system's unit) with a filler file, so a write that needs more room
  // fails with ENOSPC. Calling it again refills from scratch.
  void fill(size_t leave = 0);
  // Gives the filler's room back.
  void empty();

 private:
  SmallDisk() : where_("stackmere-small-disk") {}
  TempDir where_;
  bool mounted_ = false;
};

// Skips the calling test when the disk could not be mounted.
#define SM_SMALL_DISK_OR_SKIP(var, bytes)                                      \
  std::string var##_why_not;                                                   \
  auto var = ::stackmere::testing::SmallDisk::mount((bytes), &var##_why_not); \
  if (!var) GTEST_SKIP() << "no small disk: " << var##_why_not

}  // namespace stackmere::testing
