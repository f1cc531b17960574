// What the console provider needs to start an outside program on POSIX.
#pragma once

#include <string>
#include <vector>

namespace kvex {

// Words of a command line: blanks split them, double quotes group.
std::vector<std::string> SplitCommand(const std::string& line);

// A regular file this user may run.
bool Executable(const std::string& path);

}  // namespace kvex
