// Refusing a path the caller handed over as text when it holds a NUL
// character: every system call reads a path only up to its first NUL, so
// such a path would quietly name another file (a.pdf\0.txt is a.pdf to
// open()). Checked before anything is read or written.
//
// Threading: any thread; no state.
#pragma once

#include <string_view>

#include "base/app_error.h"

namespace stackmere {

// Success when `path` holds no NUL; otherwise InvalidInput "the <role> path
// holds a NUL character" (role such as "destination", "archive", "file").
Status refuse_nul_in_path(std::string_view path, std::string_view role);

}  // namespace stackmere
