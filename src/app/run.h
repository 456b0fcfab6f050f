// run(): assembles the application and runs it until its window closes (or,
// with --serve, until serve mode is stopped). Returns the process exit code.
#pragma once

namespace stackmere {

int run(int argc, char** argv);

}  // namespace stackmere
