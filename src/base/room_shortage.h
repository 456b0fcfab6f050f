// Telling a full disk from other failures of a write: what a caller may work
// around (by writing somewhere else, or leaving out what is only a guard)
// rather than fail on.
//
// Threading: any thread; no state.
#pragma once

#include "base/app_error.h"

namespace stackmere {

// Whether the system error number says a write found no room: the disk is
// full (ENOSPC), the user's quota is spent (EDQUOT), or a file may grow no
// further (EFBIG).
bool is_room_shortage_errno(int err);

// Whether `error` is the Io error made from one of those numbers.
bool is_room_shortage(const AppError& error);

}  // namespace stackmere
