// Waiting in a test for something other threads bring about (work under way,
// a file appearing), without guessing how long it takes.
//
// Threading: the test's own thread; `ready` is polled from it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace stackmere::testing {

// Polls `ready` until it holds; false when it still does not after a
// minute, which only a fault (or work that never started) explains.
inline bool wait_until(const std::function<bool()>& ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace stackmere::testing
