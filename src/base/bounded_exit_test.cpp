// The bound on the rest of the process's end, in child processes of the
// test: an exit whose last work never ends still ends at the bound with the
// code given; an exit that finishes on its own keeps its own code and is
// not held until the bound.
#include "base/bounded_exit.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace stackmere {
namespace {

using std::chrono::milliseconds;

// The rest of an exit that never ends: exit handlers run after main.
void never_ending_exit_work() {
  for (;;) ::pause();
}

struct Outcome {
  bool ended = false;  // within the guard
  int code = -1;       // its exit status when it exited
};

// Runs `child` in a forked process and waits for its end, up to a guard
// that only keeps a hung child from hanging the test.
template <typename Child>
Outcome run_child(Child child, std::chrono::seconds guard) {
  pid_t pid = ::fork();
  if (pid == 0) {
    child();
    ::_exit(99);  // not reached: the child ends through exit()
  }
  Outcome outcome;
  const auto give_up = std::chrono::steady_clock::now() + guard;
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (ended == pid) {
    outcome.ended = true;
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return outcome;
}

TEST(BoundedExit, EndsTheProcessWhenItsLastWorkNeverEndsAndHoldsNoExitThatFinishes) {
  struct Case {
    std::string name;
    bool hangs;           // an exit handler that never returns
    milliseconds bound;   // armed before exit()
    int code_given;       // to the bound
    int code_exited;      // to exit()
    int code_expected;
  };
  const Case cases[] = {
      {"exit work that never ends", true, milliseconds(200), 7, 0, 7},
      // A bound far beyond the guard: an exit held until it would fail.
      {"exit that finishes", false, milliseconds(600000), 7, 3, 3},
  };
  for (const Case& c : cases) {
    Outcome outcome = run_child(
        [&c] {
          if (c.hangs) std::atexit(never_ending_exit_work);
          bound_remaining_exit(c.code_given, c.bound);
          std::exit(c.code_exited);
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(outcome.ended) << c.name;
    EXPECT_EQ(outcome.code, c.code_expected) << c.name;
  }
}

}  // namespace
}  // namespace stackmere
