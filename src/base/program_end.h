// The end of the program as long work sees it: one flag, raised once when the
// program starts to end and never lowered, that work running for seconds or
// minutes (a file copy, an archive, a transfer to a stalled service) reads
// between its chunks. Work that finds it raised gives up at once and leaves
// what a kill at that moment would leave: no file under a final name that is
// not whole, no transaction half committed.
//
// What this file deliberately does not do: own the flag (AppState does) or
// decide when it is raised (the dispatcher, as it stops).
//
// Threading: read from any thread without a lock (an atomic load).
#pragma once

#include <atomic>

#include "base/app_error.h"

namespace stackmere {

// The cause given when work stops because the program is ending. Nobody is
// normally left to read it: the window or the connection is already gone.
inline constexpr const char* kProgramEndingCause = "stopped: the program is ending";

// True when `ending` is given and raised. A null flag never stops anything.
inline bool program_ending(const std::atomic<bool>* ending) {
  return ending != nullptr && ending->load(std::memory_order_relaxed);
}

// Success while the program goes on; `kind` with kProgramEndingCause once it
// is ending.
inline Status unless_program_ending(const std::atomic<bool>* ending, ErrorKind kind = ErrorKind::Io) {
  if (program_ending(ending)) return AppError(kind, kProgramEndingCause);
  return {};
}

}  // namespace stackmere
