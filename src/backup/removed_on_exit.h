// A folder (or file) removed with all its content on every way out of a
// scope, unless kept: the working copies and staging folders of backup and
// restore, which must never outlive a failure.
//
// Threading: one owner; removal failures are ignored (a later start's sweep
// of working files takes what is left).
#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

namespace stackmere::backup {

class RemovedOnExit {
 public:
  explicit RemovedOnExit(std::filesystem::path path) : path_(std::move(path)) {}
  ~RemovedOnExit() {
    if (kept_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Leaves the path in place after all.
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace stackmere::backup
