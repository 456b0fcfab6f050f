// See nul_free_path.h.
#include "base/nul_free_path.h"

#include <string>

namespace stackmere {

// Searches the view's full length for a NUL; the error names the role, not the path.
Status refuse_nul_in_path(std::string_view path, std::string_view role) {
  if (path.find('\0') == std::string_view::npos) return {};
  return AppError::invalid_input("the " + std::string(role) + " path holds a NUL character");
}

}  // namespace stackmere
