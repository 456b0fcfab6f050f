// Excerpt image files; see excerpt_images.h.
#include "repo/excerpt_images.h"

#include <string_view>

#include "base/file_writes.h"
#include "base/ids.h"

namespace stackmere::repo {

Result<std::string> store_excerpt_image(const std::filesystem::path& data_dir, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path folder = data_dir / kImagesFolder;
  // The error_code overload reports failure as a value instead of throwing; a folder that already
  // exists is not an error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return AppError::io(ec);

  const std::string name = new_uuid_v7() + ".png";
  // A failed write returns here, so the caller never receives a name that has no file.
  SM_TRY(write_file_atomically(
      folder / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644));
  return name;
}

}  // namespace stackmere::repo
