// See document_content.h.
#include "repo/document_content.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "base/fd.h"
#include "base/regular_file.h"

namespace stackmere::repo {

namespace {

constexpr std::string_view kPdfMarker = "%PDF-";
constexpr const char* kEpubContainer = "META-INF/container.xml";

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// libzip's failures that are the file system's, not the content's.
bool is_system_failure(int zip_code) {
  return zip_code == ZIP_ER_OPEN || zip_code == ZIP_ER_READ || zip_code == ZIP_ER_SEEK ||
         zip_code == ZIP_ER_MEMORY;
}

}  // namespace

void PdfMarkerScan::feed(const uint8_t* data, size_t size) {
  if (settled()) return;
  size_t take = std::min(size, kWindow - head_.size());
  head_.append(reinterpret_cast<const char*>(data), take);
  found_ = head_.find(kPdfMarker) != std::string::npos;
}

AppError not_a_pdf(const std::string& path) { return AppError::invalid_input("not a PDF file: " + path); }

Status check_epub_archive(const std::string& path) {
  // Opened here first so that a missing file or a folder is reported as the
  // system says, as for any other kind, and a pipe or a device is refused
  // before libzip waits on it or reads it without end.
  SM_TRY_ASSIGN(Fd probe, open_regular_file(path));

  int code = ZIP_ER_OK;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    if (is_system_failure(code)) return AppError::io_errno(errno != 0 ? errno : EIO);
    return AppError::invalid_input("not an EPUB file: " + path);
  }
  if (zip_name_locate(archive.get(), kEpubContainer, 0) < 0) {
    return AppError::invalid_input("not an EPUB file: " + path);
  }
  return {};
}

}  // namespace stackmere::repo
