// Loaded into the program under test with LD_PRELOAD: a library whose exit
// work never ends, as one that joins a thread stuck on a peer would. Its
// destructor runs after main has returned, once exit() unloads the
// libraries, and waits for ever. Named .cc so that the globs of the
// program's and the tests' sources leave it out: it is its own module.
#include <unistd.h>

namespace {

__attribute__((destructor, used)) void never_finish_exit(void) {
  for (;;) ::pause();
}

}  // namespace
