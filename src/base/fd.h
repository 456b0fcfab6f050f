// Fd: owns one POSIX file descriptor and closes it when dropped.
//
// Threading: an Fd belongs to one thread at a time; it may be moved.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/app_error.h"

namespace stackmere {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

  // Closes now and reports close's own failure (a delayed write error) as
  // an Io error. The descriptor is gone either way; closing an empty Fd
  // succeeds.
  Status close_checked() {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) return AppError::io_errno(errno);
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace stackmere
