// The `kvex` program.
#include <iostream>
#include <string>
#include <vector>

#include "cli/kvex.h"

int main(int argc, char** argv) {
    InstallKvexSignalHandlers();
    std::vector<std::string> args(argv, argv + argc);
    return RunKvex(args, std::cout, std::cerr);
}
