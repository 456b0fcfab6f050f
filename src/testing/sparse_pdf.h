// A book file of any size for tests of long imports: it reads as a PDF
// (the marker, then zeros) but takes no room on disk until it is copied.
//
// Threading: the test's own thread.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace stackmere::testing {

// Writes `folder`/`name` of `size` bytes; the test fails when it cannot.
inline std::filesystem::path sparse_pdf(const std::filesystem::path& folder, off_t size,
                                        const std::string& name = "huge.pdf") {
  const std::filesystem::path path = folder / name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0) << path;
  const char head[] = "%PDF-1.7\n";
  EXPECT_EQ(::write(fd, head, sizeof(head) - 1), static_cast<ssize_t>(sizeof(head) - 1));
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  return path;
}

}  // namespace stackmere::testing
