// Implementation of the IN-list parameters; see sql_placeholders.h.
#include "repo/sql_placeholders.h"

namespace stackmere::repo {

// Builds parameter numbers as text. joined_placeholders turns its count into an excluded end:
// start 3 and count 2 give "?3,?4", and count 0 gives an empty string.
std::vector<std::string> sql_placeholders(int start, int end) {
  std::vector<std::string> out;
  for (int n = start; n < end; ++n) out.push_back("?" + std::to_string(n));
  return out;
}

std::string joined_placeholders(int start, size_t count) {
  std::string out;
  for (const std::string& p : sql_placeholders(start, start + static_cast<int>(count))) {
    if (!out.empty()) out += ',';
    out += p;
  }
  return out;
}

}  // namespace stackmere::repo
