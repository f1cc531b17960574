// The `kvex` program.
#include <iostream>
#include <string>
#include <vector>

#include "cli/kvex.h"

int main(int argc, char** argv) {
    kvex::InstallKvexSignalHandlers();
    std::vector<std::string> args(argv, argv + argc);
    return kvex::RunKvex(args, std::cout, std::cerr);
}
