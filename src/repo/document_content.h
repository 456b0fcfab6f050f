// What a file's content must show before the import takes it as its kind, so
// that a file of another kind named ".pdf" or ".epub" never reaches the
// shelf: a PDF carries the "%PDF-" marker within its first 1,024 bytes (where
// PDF readers look for it), an EPUB is a zip archive holding
// "META-INF/container.xml" (where a reader finds the book's package). Nothing
// here looks further: a damaged book that passes is the reader's to report.
//
// Threading: pure functions and a per-import scan; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/app_error.h"

namespace stackmere::repo {

// The PDF marker test, fed the file's blocks in order as the import reads
// them for its hash, so the file is not read a second time for it.
class PdfMarkerScan {
 public:
  void feed(const uint8_t* data, size_t size);
  // True once the marker was seen, or once 1,024 bytes went by without it.
  bool settled() const { return found_ || head_.size() >= kWindow; }
  bool found() const { return found_; }

 private:
  static constexpr size_t kWindow = 1024;
  std::string head_;  // the first bytes of the file, up to kWindow
  bool found_ = false;
};

// InvalidInput "not a PDF file: <path>".
AppError not_a_pdf(const std::string& path);

// Opens `path` once as a zip archive and looks for "META-INF/container.xml".
// InvalidInput "not an EPUB file: <path>" when the file is no zip archive or
// lacks it; Io when the file cannot be opened or read (a missing file, a
// folder). Reads only the archive's directory; writes nothing.
Status check_epub_archive(const std::string& path);

}  // namespace stackmere::repo
