// Excerpt image files; see excerpt_images.h.
#include "repo/excerpt_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/ids.h"

namespace stackmere::repo {

namespace {

Status write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AppError::io_errno(errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

Result<std::string> store_excerpt_image(const std::filesystem::path& data_dir, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path folder = data_dir / kImagesFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return AppError::io(ec);

  const std::string name = new_uuid_v7() + ".png";
  const std::filesystem::path final_path = folder / name;
  const std::filesystem::path temp_path = folder / ("." + name + ".part");

  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return AppError::io_errno(errno);
  Status written = write_all(fd, bytes);
  if (::close(fd) != 0 && written.ok()) written = AppError::io_errno(errno);
  if (written.ok() && ::rename(temp_path.c_str(), final_path.c_str()) != 0) written = AppError::io_errno(errno);
  if (!written.ok()) {
    ::unlink(temp_path.c_str());
    return written.take_error();
  }
  return name;
}

}  // namespace stackmere::repo
