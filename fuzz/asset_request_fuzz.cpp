// Serve mode's asset route on any request: the Range header and the
// percent-encoded path, as a client sends them. The input is the header's
// text, a newline, then the path. A range, when one is honoured, lies inside
// the file and is refused (416) only when none of it could be; the path is
// judged inside a small data folder made once, with a document, a private
// database beside the scope folders and links leading out of them: nothing
// outside the three scope folders, nor anything but a regular file, is ever
// allowed, whatever the encoding, dots, slashes or links.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "page_serving/asset_scope.h"
#include "page_serving/http_range.h"

namespace {

namespace fs = std::filesystem;
using namespace stackmere;

// The data folder: documents/book.pdf, covers/ with a link to the database,
// images/ with a link to a folder outside, the database itself, and a folder
// whose name starts like a scope folder's.
const fs::path& data_dir() {
  static const fs::path dir = [] {
    // libFuzzer ends without running exit handlers, so each run clears the
    // folders of runs that have ended instead.
    const std::string prefix = "stackmere-asset-fuzz-";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
      if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ignored);
    }
    fs::path root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"documents/sub", "covers", "images", "documents-evil", "outside"}) {
      fs::create_directories(root / folder);
    }
    std::ofstream(root / "documents/book.pdf") << "%PDF-1.4";
    std::ofstream(root / "documents/sub/a b.epub") << "PK";
    std::ofstream(root / "documents-evil/x.pdf") << "no";
    std::ofstream(root / "stackmere.db") << "private";
    std::ofstream(root / "outside/secret") << "private";
    fs::create_symlink(root / "stackmere.db", root / "covers/db.png", ignored);
    fs::create_symlink(root / "outside", root / "images/out", ignored);
    return root;
  }();
  return dir;
}

bool inside(const fs::path& path, const fs::path& folder) {
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end() && at != path.end();
}

void check_range(std::string_view header, uint64_t size) {
  bool unsatisfiable = true;
  std::optional<ByteRange> range = parse_range(header, size, unsatisfiable);
  if (range) {
    FUZZ_CHECK(!unsatisfiable);
    FUZZ_CHECK(range->start <= range->end && range->end < size);
  }
  if (unsatisfiable) FUZZ_CHECK(!range);
}

void check_path(std::string_view encoded) {
  const fs::path& root = data_dir();
  AssetLookup lookup = look_up_asset(root, encoded);
  std::optional<fs::path> resolved = resolve_asset_path(root, encoded);
  FUZZ_CHECK(resolved.has_value() == (lookup.verdict == AssetVerdict::Allowed));
  if (lookup.verdict != AssetVerdict::Allowed) return;
  FUZZ_CHECK(*resolved == lookup.path);
  std::error_code ec;
  const fs::path canonical_root = fs::canonical(root, ec);
  bool in_scope = false;
  for (const char* folder : {"documents", "covers", "images"}) in_scope = in_scope || inside(lookup.path, canonical_root / folder);
  FUZZ_CHECK(in_scope);
  FUZZ_CHECK(lookup.path == fs::canonical(lookup.path, ec) && !ec);
  FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(lookup.path)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string_view header = input.substr(0, newline);
  for (uint64_t file_size : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, std::numeric_limits<uint64_t>::max()}) {
    check_range(header, file_size);
  }
  if (newline == std::string_view::npos) return 0;
  std::string_view path = input.substr(newline + 1);
  // Paths as the route hands them over: relative to the data folder's own
  // absolute path when they start with "@", so the fuzzer reaches inside it.
  if (!path.empty() && path.front() == '@') {
    std::string absolute = data_dir().string() + std::string(path.substr(1));
    check_path(absolute);
  } else {
    check_path(path);
  }
  return 0;
}
