// `kvex`: the sensor pair from a shell, a script or a test rig.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kvex {

class ConsoleProvider;

// Exit codes of every sub-command.
enum KvexExit : int {
    kExitOk = 0,
    kExitUsage = 2,    // bad arguments
    kExitNoReply = 3,  // no reply or a bad reply from the sensor
    kExitFile = 4,     // a file could not be read or written
    kExitPort = 5,     // the port cannot be opened
};

// Runs one command line (args[0] is the program name): data to `out`, messages to `err`.
// The provider is installed for the run; nullptr runs on a fresh one.
int RunKvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            ConsoleProvider* provider = nullptr);

// Ctrl-C and SIGTERM end a running command at its next step; it keeps what it has.
void InstallKvexSignalHandlers();
void RequestKvexStop();
bool KvexStopRequested();
void ClearKvexStop();

}  // namespace kvex
