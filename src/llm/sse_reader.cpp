// The streaming UTF-8 decoder and the data-line splitter of server-sent
// events.
#include "llm/sse_reader.h"

#include <cstdint>

#include "base/unicode_text.h"

namespace stackmere::llm {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the sequence a lead byte starts and the allowed range of
// its second byte (later bytes are always 0x80-0xBF); 0 for a byte that
// cannot start one.
struct LeadByte {
  int length = 0;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
};

LeadByte lead_byte(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {};
}

}  // namespace

std::string Utf8StreamDecoder::decode(std::string_view piece) {
  std::string bytes = std::move(pending_);
  pending_.clear();
  bytes.append(piece);

  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    LeadByte lead = lead_byte(b);
    if (lead.length == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    int good = 1;  // bytes of the sequence that are well-formed so far
    bool broken = false;
    while (good < lead.length) {
      if (i + good >= bytes.size()) break;  // unfinished: wait for the next piece
      auto next = static_cast<uint8_t>(bytes[i + good]);
      uint8_t low = good == 1 ? lead.second_low : 0x80;
      uint8_t high = good == 1 ? lead.second_high : 0xBF;
      if (next < low || next > high) {
        broken = true;
        break;
      }
      ++good;
    }
    if (broken) {
      // The offending byte is not consumed: it may start the next character.
      out.append(kReplacement);
      i += good;
    } else if (good < lead.length) {
      pending_.assign(bytes, i, std::string::npos);
      break;
    } else {
      out.append(bytes, i, good);
      i += good;
    }
  }
  return out;
}

std::string Utf8StreamDecoder::finish() {
  if (pending_.empty()) return {};
  pending_.clear();
  return std::string(kReplacement);
}

std::vector<std::string> split_sse_data_lines(std::string& buffer) {
  constexpr std::string_view kDataPrefix = "data:";
  std::vector<std::string> payloads;
  size_t start = 0;
  for (size_t newline = buffer.find('\n', start); newline != std::string::npos;
       newline = buffer.find('\n', start)) {
    std::string line = text::trim(std::string_view(buffer).substr(start, newline - start));
    start = newline + 1;
    if (line.compare(0, kDataPrefix.size(), kDataPrefix) != 0) continue;
    std::string payload = text::trim(std::string_view(line).substr(kDataPrefix.size()));
    if (!payload.empty()) payloads.push_back(std::move(payload));
  }
  buffer.erase(0, start);
  return payloads;
}

}  // namespace stackmere::llm
