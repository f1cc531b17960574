// The kvex program's standard output as a shell sees it: a reader that stops early
// (`kvex record | head -3`) ends the recording quietly, a full device is an error.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "kvex_fixture.h"
#include "text_file.h"

namespace {

using clitest::KvexTest;
using testtext::Lines;
using testtext::ReadFile;

// Runs `command` in bash; the exit status of the pipeline (pipefail: kvex's own when
// it failed), or -1.
int Shell(const std::string& command) {
    const std::string line = "bash -c 'set -o pipefail; " + command + "'";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(KvexTest, AReaderThatStopsEarlyEndsAnOpenEndedRecordingQuietlyWithCode0) {
    const std::string kvex = std::string(KVEX_EXE) + " --settings " + settings +
                             " --port simulator --baud 115200 record";
    struct Case {
        std::string format;
        size_t lines;  // what `head` takes
    };
    for (const Case& c : {Case{"csv", 3}, Case{"jsonl", 3}, Case{"dat", 12}}) {
        const std::string out = Path("out-" + c.format), err = Path("err-" + c.format);
        const int code = Shell(kvex + " --format " + c.format + " 2>" + err + " | head -" +
                               std::to_string(c.lines) + " >" + out);
        EXPECT_EQ(code, 0) << c.format << ": " << ReadFile(err);
        EXPECT_EQ(ReadFile(err), "") << c.format;
        EXPECT_EQ(Lines(ReadFile(out)).size(), c.lines) << c.format;
    }
}

TEST_F(KvexTest, StandardOutputThatCannotBeWrittenIsAFileErrorWithCode4) {
    for (const std::string command : {"identify", "record --samples 3", "get --format json"}) {
        const std::string err = Path("err");
        const int code = Shell(std::string(KVEX_EXE) + " --settings " + settings +
                               " --port simulator " + command + " >/dev/full 2>" + err);
        EXPECT_EQ(code, 4) << command;
        EXPECT_NE(ReadFile(err).find("write failed"), std::string::npos)
            << command << ": " << ReadFile(err);
    }
}

}  // namespace
