// See room_shortage.h.
#include "base/room_shortage.h"

#include <cerrno>

namespace stackmere {

// Recognises lack of room by error number or, for an AppError, by comparing its cause with what
// io_errno gives for each number.
bool is_room_shortage_errno(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

bool is_room_shortage(const AppError& error) {
  if (error.kind() != ErrorKind::Io) return false;
  for (int err : {ENOSPC, EDQUOT, EFBIG}) {
    if (error.cause() == AppError::io_errno(err).cause()) return true;
  }
  return false;
}

}  // namespace stackmere
