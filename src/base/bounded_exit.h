// The last stretch of the process's end, bounded. Once every write of the
// program has committed (the window state written, the database closed),
// what is left is the libraries' own exit work: GApplication's release,
// handlers registered with atexit, static destructors, threads they join.
// None of it can lose data, but any of it can wait on something that does
// not come (a peer on the session bus, a driver thread, a lock a detached
// thread holds), and a program that never ends keeps its process, its
// memory and the job that started it. bound_remaining_exit() makes sure the
// process is gone within a bound from the call, with the exit code given.
//
// What this file deliberately does not do: bound the work that still
// writes. The dispatcher's stop and the database's close come before the
// call and are bounded by the running work noticing the program's end.
//
// Threading: any thread, after the last write. It starts one detached
// thread that only sleeps; if the process still runs at the bound, that
// thread ends it with _exit (no handler, destructor or stdio flush runs
// then, so stdio is flushed at the call).
#pragma once

#include <chrono>

namespace stackmere {

// Generous for a loaded machine: the rest of a normal exit takes
// milliseconds.
inline constexpr std::chrono::milliseconds kRemainingExitBound{5000};

// Flushes stdio and arms the bound: the process ends with `exit_code` at
// `bound` from now unless it has ended before. Calling it again arms one
// more bound; the first to expire ends the process.
void bound_remaining_exit(int exit_code, std::chrono::milliseconds bound = kRemainingExitBound);

}  // namespace stackmere
