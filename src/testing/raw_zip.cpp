// Byte-level zip writing and reading for tests; see raw_zip.h.
#include "testing/raw_zip.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace stackmere::testing {

namespace {

// Writes and reads zip structures one little-endian field at a time, so tests control and see the
// exact header values. raw_zip appends each local header and body to one string while collecting
// the matching central records in another, then joins them and adds the end record.
// read_stored_entries goes the other way, from the end record through the central directory to
// each local header. stored_deflate and deflated_zeros supply deflate data for method 8 entries.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
uint16_t get16(std::string_view s, size_t at) {
  // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended into the other half
  // of the result.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t get32(std::string_view s, size_t at) { return get16(s, at) | (static_cast<uint32_t>(get16(s, at + 2)) << 16); }

// Deflate stream of stored blocks (BTYPE 00) holding `data`.
std::string stored_deflate(std::string_view data) {
  std::string out;
  size_t pos = 0;
  // A do loop, so empty data still gives one final block, which a valid stream needs.
  do {
    // A block's length field has 16 bits, so 70000 bytes become blocks of 65535 and 4465.
    const size_t len = std::min<size_t>(data.size() - pos, 65535);
    const bool last = pos + len == data.size();
    out += static_cast<char>(last ? 1 : 0);
    put16(out, static_cast<uint32_t>(len));
    // The format wants the length's ones' complement after it, and inflaters reject a block where
    // the two disagree.
    put16(out, static_cast<uint32_t>(~len & 0xFFFF));
    out.append(data.substr(pos, len));
    pos += len;
  } while (pos < data.size());
  return out;
}

}  // namespace

uint32_t crc32_of(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : data) {
    crc ^= static_cast<uint8_t>(ch);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

DeflatedZeros deflated_zeros(uint32_t mebibytes) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  // Negative window bits ask zlib for raw deflate, without the zlib header and checksum, as zip
  // entries hold it.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out_buffer(1 << 16, '\0');
  auto feed = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out_buffer.data());
      z.avail_out = static_cast<uInt>(out_buffer.size());
      deflate(&z, flush);
      // A completely filled output buffer may mean more is pending, so deflate is called again
      // until it leaves room.
      out.append(out_buffer.data(), out_buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    return out;
  };
  // After a full flush the compressor starts afresh on a byte boundary, so
  // every further MiB of zeros compresses to the very same bytes.
  DeflatedZeros result;
  result.deflated = feed(zeros, Z_FULL_FLUSH);
  const std::string repeated = feed(zeros, Z_FULL_FLUSH);
  // Starts at 1 because the first MiB is already in the result; for 3 MiB two copies are added.
  for (uint32_t i = 1; i < mebibytes; ++i) result.deflated += repeated;
  // Finishing adds the closing block. Raw deflate stores no total length or checksum, so the
  // copies the compressor never saw do not upset the stream.
  result.deflated += feed("", Z_FINISH);
  deflateEnd(&z);
  const uLong one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
  uLong crc = 0;
  // Joins checksums by length instead of reading the zeros again; the starting 0 is the CRC of no
  // bytes.
  for (uint32_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, one, static_cast<z_off_t>(zeros.size()));
  result.crc = static_cast<uint32_t>(crc);
  return result;
}

std::string raw_zip(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    // Ready-made deflated bytes win whatever the method; other methods than 8 get the data
    // unchanged.
    const std::string body = e.deflated ? *e.deflated : e.method == 8 ? stored_deflate(e.data) : e.data;
    // Computed from data even when deflated is given, so a test passing only deflated bytes must
    // also set crc and uncompressed_size to describe their content.
    const uint32_t crc = e.crc.value_or(crc32_of(e.data));
    const uint32_t size = e.uncompressed_size.value_or(static_cast<uint32_t>(e.data.size()));
    // Taken before the local header is appended, since the central record must point at that
    // header's first byte.
    const auto offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, static_cast<uint32_t>(body.size()));
    put32(out, size);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += body;

    put32(central, 0x02014b50);
    // High byte 3 names Unix as the maker, so readers take the upper half of the external
    // attributes as a file mode; low byte 0x1E is 30, version 3.0.
    put16(central, 0x031E);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(body.size()));
    put32(central, size);
    put16(central, static_cast<uint32_t>(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external_attributes);
    put32(central, offset);
    central += e.name;
  }
  const auto cd_offset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

std::vector<StoredEntry> read_stored_entries(std::string_view zip) {
  std::vector<StoredEntry> entries;
  if (zip.size() < 22) return entries;
  // The end record is 22 bytes without a comment. The search starts at the last place it fits and
  // steps back, so an archive comment after it is passed over.
  size_t eocd = zip.size() - 22;
  while (get32(zip, eocd) != 0x06054b50) {
    if (eocd == 0) return entries;
    --eocd;
  }
  const uint16_t count = get16(zip, eocd + 10);
  size_t pos = get32(zip, eocd + 16);
  for (uint16_t i = 0; i < count; ++i) {
    // A damaged central record discards the entries read so far, so callers get no partial list.
    if (pos + 46 > zip.size() || get32(zip, pos) != 0x02014b50) return {};
    const uint16_t name_len = get16(zip, pos + 28);
    StoredEntry e;
    e.name = std::string(zip.substr(pos + 46, name_len));
    e.method = get16(zip, pos + 10);
    e.dos_time = get16(zip, pos + 12);
    e.dos_date = get16(zip, pos + 14);
    e.external_attributes = get32(zip, pos + 38);
    const size_t local = get32(zip, pos + 42);
    e.local_method = get16(zip, local + 8);
    e.local_dos_time = get16(zip, local + 10);
    e.local_dos_date = get16(zip, local + 12);
    entries.push_back(std::move(e));
    // Name, extra field and comment follow the 46 fixed bytes; a 5-byte name with neither of the
    // others moves pos by 51.
    pos += 46 + name_len + get16(zip, pos + 30) + get16(zip, pos + 32);
  }
  return entries;
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, just like an empty file.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace stackmere::testing
