// The program's entry: everything happens in run().
#include "lib/run.h"

int main(int argc, char** argv) { return stackmere::run(argc, argv); }
