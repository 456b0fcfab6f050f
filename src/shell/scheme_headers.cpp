// See scheme_headers.h.
#include "shell/scheme_headers.h"

namespace stackmere::shell {
namespace {

// Builds a response's header list with a single type at its front, and cuts the bare type out of a
// full one.
constexpr std::string_view kContentType = "Content-Type";

bool is_content_type(std::string_view name) {
  // Equal lengths keep the index below valid in both strings.
  if (name.size() != kContentType.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Folds ASCII letters only, independent of the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(name[i]) != lower(kContentType[i])) return false;
  }
  return true;
}

}  // namespace

std::string bare_mime_type(std::string_view content_type) {
  // Without a ';' find returns npos and substr keeps the whole value; an empty value stays empty.
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return std::string(type);
}

HeaderList response_headers(std::string_view content_type, const HeaderList& extra) {
  HeaderList headers;
  headers.reserve(extra.size() + 1);
  headers.emplace_back(std::string(kContentType), std::string(content_type));
  for (const auto& header : extra) {
    if (!is_content_type(header.first)) headers.push_back(header);
  }
  return headers;
}

}  // namespace stackmere::shell
