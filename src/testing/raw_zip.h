// Zip archives byte by byte, for tests: writing archives with exactly the
// headers a test wants (hostile names, wrong CRCs or sizes, symbolic-link
// entries, encryption flags), and reading back the header fields libzip
// does not show (DOS time and date as stored, local header contents).
//
// What this file deliberately does not do: compress. Method-8 entries are
// written as deflate "stored" blocks, which every inflater accepts, unless
// the test hands the deflated bytes itself.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackmere::testing {

struct RawEntry {
  std::string name;  // raw bytes; may hold NUL
  std::string data;  // the uncompressed content
  uint16_t method = 0;  // 0 stored, 8 deflate (stored blocks), anything else as given
  uint32_t external_attributes = 0100644u << 16;
  uint16_t flags = 0;                          // general purpose bits (bit 0: encrypted)
  std::optional<uint32_t> crc;                 // written instead of the real CRC-32
  std::optional<uint32_t> uncompressed_size;   // written instead of data.size()
  std::optional<std::string> deflated;         // written as the entry's data instead of `data`
};

// The archive's bytes: local headers and data in order, the central
// directory (made by Unix, version 3.0) and the end record.
std::string raw_zip(const std::vector<RawEntry>& entries);

uint32_t crc32_of(std::string_view data);

// A zip bomb's payload without its cost: `mebibytes` MiB of zeros as one raw
// deflate stream (about 1 KiB per MiB), made from one compressed MiB
// repeated, and the CRC-32 of those zeros. Takes milliseconds.
struct DeflatedZeros {
  std::string deflated;
  uint32_t crc;
};
DeflatedZeros deflated_zeros(uint32_t mebibytes);

// Header fields as stored, read from an archive's bytes.
struct StoredEntry {
  std::string name;
  uint16_t method;
  uint16_t dos_time;
  uint16_t dos_date;
  uint32_t external_attributes;
  uint16_t local_method;  // the same fields from the entry's local header
  uint16_t local_dos_time;
  uint16_t local_dos_date;
};
// Every central-directory entry in order; empty when the bytes are no zip.
std::vector<StoredEntry> read_stored_entries(std::string_view archive);

std::string read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace stackmere::testing
