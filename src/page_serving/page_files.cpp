// Lookup and Brotli decompression over the generated page table.
#include "page_serving/page_files.h"

#include <brotli/decode.h>

#include <algorithm>

namespace stackmere::page_files {

// Defined in the generated source, sorted by path.
extern const File kFiles[];
extern const size_t kFileCount;

const File* find(std::string_view path) {
  const File* end = kFiles + kFileCount;
  // The binary search is correct only while the table is sorted by this same byte-wise comparison.
  // It yields the first path not less than the wanted one, hence the equality check afterwards.
  const File* it = std::lower_bound(kFiles, end, path, [](const File& f, std::string_view p) { return f.path < p; });
  if (it != end && it->path == path) return it;
  return nullptr;
}

size_t count() { return kFileCount; }
// The index is not checked and must be below count().
const File& at(size_t index) { return kFiles[index]; }

std::optional<std::string> decompress(const File& file) {
  std::string out(file.size, '\0');
  size_t out_size = out.size();
  // out_size goes in as the buffer's capacity and comes back as the bytes written, so a result
  // shorter than the recorded size is also rejected.
  auto rc = BrotliDecoderDecompress(file.brotli_size, file.brotli, &out_size,
                                    reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size) return std::nullopt;
  return out;
}

}  // namespace stackmere::page_files
