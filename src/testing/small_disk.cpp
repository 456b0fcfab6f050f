// SmallDisk: see small_disk.h.
#include "testing/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace stackmere::testing {

namespace {

// Mounts a private tmpfs and uses up its space with a single filler file. mount returns a disk
// only once every step has succeeded, and fill and empty then create and remove the filler under
// its root.
constexpr const char* kFiller = ".filler";

}  // namespace

std::unique_ptr<SmallDisk> SmallDisk::mount(size_t bytes, std::string* why_not) {
  std::unique_ptr<SmallDisk> disk(new SmallDisk());
  if (disk->root().empty()) {
    *why_not = "no temporary folder";
    return nullptr;
  }
  // Mounts made from here on stay in this process: a namespace of its own
  // whose mounts do not propagate back to the system's.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why_not = std::string("no mount namespace: ") + std::strerror(errno);
    return nullptr;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", disk->root().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    *why_not = std::string("mount: ") + std::strerror(errno);
    return nullptr;
  }
  // Set only after the mount succeeds, so on the earlier returns the destructor has nothing to
  // unmount.
  disk->mounted_ = true;
  return disk;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH detaches the mount even while files on it are open. This runs before where_ is
  // destroyed.
  if (mounted_) ::umount2(root().c_str(), MNT_DETACH);
}

void SmallDisk::fill(size_t leave) {
  // Removing the old filler first makes its room count as free below.
  empty();
  const std::filesystem::path filler = root() / kFiller;
  int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct statvfs info {};
  ::fstatvfs(fd, &info);
  const size_t page = info.f_frsize > 0 ? info.f_frsize : 4096;
  const size_t free_bytes = static_cast<size_t>(info.f_bavail) * page;
  // With 4096-byte pages, a leave of 10000 keeps 8192.
  const size_t keep = leave / page * page;
  size_t to_take = free_bytes > keep ? free_bytes - keep : 0;
  std::vector<char> block(page, 'f');
  // When keep is 0 the count is ignored and writing goes on until it fails, so the disk itself
  // decides when it is full.
  while (to_take > 0 || keep == 0) {
    ssize_t n = ::write(fd, block.data(), block.size());
    if (n <= 0) break;  // ENOSPC: full
    to_take -= std::min(to_take, static_cast<size_t>(n));
    if (keep != 0 && to_take == 0) break;
  }
  ::close(fd);
}

void SmallDisk::empty() {
  std::error_code ignored;
  std::filesystem::remove(root() / kFiller, ignored);
}

}  // namespace stackmere::testing
