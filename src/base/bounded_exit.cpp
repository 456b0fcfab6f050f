// See bounded_exit.h.
#include "base/bounded_exit.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace stackmere {

void bound_remaining_exit(int exit_code, std::chrono::milliseconds bound) {
  std::fflush(nullptr);
  // Captures values only: the thread touches nothing that exit destroys.
  try {
    std::thread([exit_code, bound] {
      std::this_thread::sleep_for(bound);
      ::_exit(exit_code);
    }).detach();
  } catch (...) {
    // No thread to be had: the exit goes on unbounded, as it would without.
  }
}

}  // namespace stackmere
