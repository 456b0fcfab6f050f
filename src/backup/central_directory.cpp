// Walking the zip end records and central directory for raw names; see
// central_directory.h. Layout per the PKWARE application note: the end of
// central directory record (signature PK\5\6, 22 bytes plus a comment of up
// to 65,535), the zip64 locator (PK\6\7, 20 bytes just before it) and zip64
// end record (PK\6\6), and central headers (PK\1\2, 46 bytes plus name,
// extra field and comment).
#include "backup/central_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "backup/zip_errors.h"

namespace stackmere::backup {

namespace {

// Builds the value byte by byte, low byte first, so neither the host's byte order nor the
// alignment of `p` matters: bytes 50 4B give 0x4B50. The caller must have checked that the bytes
// are there.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) { return u16(p) | (static_cast<uint32_t>(u16(p + 2)) << 16); }
uint64_t u64(const uint8_t* p) { return u32(p) | (static_cast<uint64_t>(u32(p + 4)) << 32); }

AppError malformed(const std::string& why) { return archive_error("invalid Zip archive: " + why); }

// Returns exactly `size` bytes or an error. pread may deliver less than asked, so the loop
// continues from `done`; a read of 0 before that means the range runs past the end of the file.
// The buffer is allocated first, so `size` must already be bounded.
Result<std::vector<uint8_t>> read_at(int fd, uint64_t offset, uint64_t size) {
  std::vector<uint8_t> bytes(size);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return archive_error("i/o error");
    if (n == 0) return malformed("unexpected end of file");
    done += static_cast<uint64_t>(n);
  }
  return bytes;
}

}  // namespace

Result<std::vector<std::string>> read_raw_entry_names(int fd, uint64_t max_entries) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return archive_error("i/o error");
  const auto file_size = static_cast<uint64_t>(info.st_size);
  // Also keeps `tail_size - 22` below from wrapping.
  if (file_size < 22) return malformed("no end of central directory record");

  const uint64_t tail_size = std::min<uint64_t>(file_size, 22 + 65535);
  SM_TRY_ASSIGN(std::vector<uint8_t> tail, read_at(fd, file_size - tail_size, tail_size));
  const uint8_t* eocd = nullptr;
  // Searches backwards from the last position where 22 bytes still fit, so the record nearest the
  // end wins. With a tail of 22 bytes, `i` starts at 1 and the body sees only index 0.
  for (uint64_t i = tail_size - 22 + 1; i-- > 0;) {
    if (u32(&tail[i]) == 0x06054b50) {
      eocd = &tail[i];
      break;
    }
  }
  if (eocd == nullptr) return malformed("no end of central directory record");
  const uint64_t eocd_offset = file_size - tail_size + static_cast<uint64_t>(eocd - tail.data());

  uint64_t count = u16(eocd + 10);
  uint64_t cd_size = u32(eocd + 12);
  uint64_t cd_offset = u32(eocd + 16);
  // A field at its maximum may mean that the real value is in the zip64 record. Without a locator
  // signature the small fields stand as they are, so exactly 65,535 entries still work.
  if ((count == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF) && eocd_offset >= 20) {
    SM_TRY_ASSIGN(std::vector<uint8_t> locator, read_at(fd, eocd_offset - 20, 20));
    if (u32(locator.data()) == 0x07064b50) {
      SM_TRY_ASSIGN(std::vector<uint8_t> record, read_at(fd, u64(&locator[8]), 56));
      if (u32(record.data()) != 0x06064b50) return malformed("bad zip64 end of central directory record");
      count = u64(&record[32]);
      cd_size = u64(&record[40]);
      cd_offset = u64(&record[48]);
    }
  }
  if (count > max_entries) return malformed("too many entries");
  // Compared by subtraction because `cd_offset + cd_size` could overflow with 64-bit fields. This
  // must precede the read, which allocates `cd_size` bytes.
  if (cd_offset > file_size || cd_size > file_size - cd_offset) return malformed("central directory out of bounds");

  SM_TRY_ASSIGN(std::vector<uint8_t> cd, read_at(fd, cd_offset, cd_size));
  std::vector<std::string> names;
  names.reserve(count);
  uint64_t pos = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // `pos` never exceeds `cd_size`, as both checks in this loop pass before it advances; the
    // subtractions therefore cannot wrap.
    if (cd_size - pos < 46 || u32(&cd[pos]) != 0x02014b50) return malformed("bad central directory header");
    const uint64_t name_len = u16(&cd[pos + 28]);
    const uint64_t rest = name_len + u16(&cd[pos + 30]) + u16(&cd[pos + 32]);
    if (cd_size - pos - 46 < rest) return malformed("bad central directory header");
    // The explicit length keeps NUL bytes in the name.
    names.emplace_back(reinterpret_cast<const char*>(&cd[pos + 46]), name_len);
    pos += 46 + rest;
  }
  return names;
}

}  // namespace stackmere::backup
