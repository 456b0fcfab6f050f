// See form_encoding.h.
#include "http/form_encoding.h"

#include <cctype>

namespace stackmere::http {

void append_form_encoded(std::string& out, std::string_view s) {
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 0x80 && (std::isalnum(b) != 0)) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      append_percent_escape(out, b);
    }
  }
}

void append_percent_escape(std::string& out, unsigned char b) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += '%';
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    append_form_encoded(out, key);
    out += '=';
    append_form_encoded(out, value);
  }
  return out;
}

}  // namespace stackmere::http
