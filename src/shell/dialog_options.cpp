// See dialog_options.h.
#include "shell/dialog_options.h"

#include <cctype>

namespace stackmere::shell {
namespace {

// Reads the dialog options member by member and builds glob patterns for file extensions. Each
// reader returns true and leaves its output alone when the member is missing or null, which is how
// the defaults of DialogOptions survive. parse_dialog_options chains the readers with ||, so the
// first wrong member decides the error and later ones are not read.
bool read_opt_string(const Json& args, const char* key, std::optional<std::string>& out, std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = std::string("invalid dialog options: ") + key + " must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool read_bool(const Json& args, const char* key, bool& out, std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_boolean()) {
    error = std::string("invalid dialog options: ") + key + " must be a boolean";
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool read_filters(const Json& args, std::vector<DialogFilter>& out, std::string& error) {
  auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return true;
  // Set ahead of the checks so that every early return below carries it; success has to clear it
  // again at the end.
  error = "invalid dialog options: filters must be a list of {name, extensions}";
  if (!it->is_array()) return false;
  for (const Json& entry : *it) {
    if (!entry.is_object()) return false;
    auto name = entry.find("name");
    auto extensions = entry.find("extensions");
    if (name == entry.end() || !name->is_string() || extensions == entry.end() || !extensions->is_array()) return false;
    DialogFilter filter{name->get<std::string>(), {}};
    for (const Json& extension : *extensions) {
      if (!extension.is_string()) return false;
      // Leading dots go and inner ones stay: ".pdf" becomes "pdf", "tar.gz" is unchanged, and "."
      // ends up empty and is left out.
      std::string text = extension.get<std::string>();
      while (!text.empty() && text.front() == '.') text.erase(0, 1);
      if (!text.empty()) filter.extensions.push_back(std::move(text));
    }
    // If a later entry is bad, the filters added so far remain in `out`; the caller then drops the
    // whole options object.
    out.push_back(std::move(filter));
  }
  error.clear();
  return true;
}

}  // namespace

std::optional<DialogOptions> parse_dialog_options(const Json& args, std::string& error) {
  DialogOptions options;
  if (!args.is_object()) {
    error = "invalid dialog options: expected an object";
    return std::nullopt;
  }
  if (!read_opt_string(args, "title", options.title, error) || !read_bool(args, "multiple", options.multiple, error) ||
      !read_bool(args, "directory", options.directory, error) || !read_filters(args, options.filters, error) ||
      !read_opt_string(args, "defaultPath", options.default_path, error)) {
    return std::nullopt;
  }
  return options;
}

std::string extension_pattern(const std::string& extension) {
  // Handled first, since the loop would turn it into "*.[*]", which matches only names ending in a
  // literal ".*".
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // Unsigned because std::isalpha is undefined for negative values, which bytes of non-ASCII text
  // would be where char is signed.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '\\') {
      pattern += "\\\\";  // the glob's escape character, escaped
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      // A set of one character matches that character literally, so "a?" gives "*.[aA][?]".
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

}  // namespace stackmere::shell
