// The open and save dialogs' options as the page sends them, on any JSON
// text: the reader never throws; it reads an object or refuses it with a text
// naming the member; every extension it keeps is a glob pattern that
// matches a file of that extension in any letter case and nothing with
// another extension.
#include <fnmatch.h>

#include <cctype>
#include <string>

#include "base/json.h"
#include "fuzz_checks.h"
#include "shell/dialog_options.h"

namespace {

using stackmere::Json;
using namespace stackmere::shell;

enum class Case { AsGiven, Lower, Upper };

std::string with_case(std::string text, Case change) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (change == Case::Lower) c = static_cast<char>(std::tolower(byte));
    if (change == Case::Upper) c = static_cast<char>(std::toupper(byte));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json args = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  std::string error;
  const auto options = parse_dialog_options(args, error);
  if (!options) {
    FUZZ_CHECK(error.starts_with("invalid dialog options: "));
    return 0;
  }
  FUZZ_CHECK(args.is_object());
  for (const DialogFilter& filter : options->filters) {
    for (const std::string& extension : filter.extensions) {
      FUZZ_CHECK(!extension.empty() && extension.front() != '.');
      const std::string pattern = extension_pattern(extension);
      if (extension == "*") {
        FUZZ_CHECK(pattern == "*");
        continue;
      }
      // A NUL ends the C strings fnmatch reads; such a name is no file name.
      if (extension.find('\0') != std::string::npos) continue;
      for (Case change : {Case::AsGiven, Case::Lower, Case::Upper}) {
        const std::string name = "file." + with_case(extension, change);
        FUZZ_CHECK(::fnmatch(pattern.c_str(), name.c_str(), 0) == 0);
      }
      FUZZ_CHECK(::fnmatch(pattern.c_str(), ("file." + extension + "/").c_str(), 0) != 0);
    }
  }
  return 0;
}
