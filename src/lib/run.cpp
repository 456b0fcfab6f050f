// Placeholder until the shell lands.
#include "lib/run.h"

namespace stackmere {
int run(int, char**) { return 0; }
}  // namespace stackmere
