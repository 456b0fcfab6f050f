// TempDir: a new empty folder under the system's temporary directory for
// one test, removed with everything in it when dropped.
//
// Threading: one test's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace stackmere::testing {

class TempDir {
 public:
  // `prefix` names the folder for whoever finds one left by a killed run.
  explicit TempDir(const std::string& prefix = "stackmere-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;  // empty when the folder could not be made
};

}  // namespace stackmere::testing
