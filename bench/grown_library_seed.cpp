// Seeds a library grown over years of use (bench/grown_library.h) into a
// data folder for serve mode or the window to open:
//
//   grown_library_seed DATA_HOME YEARS
//
// writes DATA_HOME/com.stackmere.app/ (which must hold no library yet);
// then `XDG_DATA_HOME=DATA_HOME stackmere --serve` opens it. The browser
// benchmark of the first screen uses it; it is not a benchmark itself.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/ids.h"
#include "grown_library.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atof(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: %s DATA_HOME YEARS\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "com.stackmere.app";
  if (std::filesystem::exists(dir / "stackmere.db")) {
    std::fprintf(stderr, "%s already holds a library\n", dir.c_str());
    return 2;
  }
  stackmere::bench::seed_grown_library(dir, std::atof(argv[2]), stackmere::now_millis());
  return 0;
}
