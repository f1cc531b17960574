// The kvex-sensor-sim program on its pseudo-terminal, driven like a serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "unit/sensor/request.h"
#include "unit/sensor/sim_process.h"

using namespace sensortest;

namespace {

// Starts the simulator as a child process and talks to its pseudo-terminal through plain POSIX
// calls, checking reply contents, timing and exit codes. A test calls start first, which stores
// the terminal's path; OpenPort then gives a raw descriptor, and Exchange sends one request and
// gathers the reply. The test for a bad argument forks by itself, since it needs only the exit
// code and no terminal.
class SimProgram : public testing::Test {
protected:
    void start(std::vector<std::string> args) {
        path_ = sim_.start(std::move(args));
        ASSERT_FALSE(path_.empty());
    }
    int stop() { return sim_.stop(); }

    static int OpenPort(const std::string& path) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return fd;
        termios t{};
        tcgetattr(fd, &t);
        // Frames are binary. Without raw mode the terminal could echo bytes, translate carriage
        // returns or hold input back until a line ends.
        cfmakeraw(&t);
        cfsetispeed(&t, B19200);
        cfsetospeed(&t, B19200);
        tcsetattr(fd, TCSANOW, &t);
        return fd;
    }

    // Sends one request and reads until `want` bytes came or a second passed.
    static std::vector<uint8_t> Exchange(int fd, const std::vector<uint8_t>& req, size_t want) {
        EXPECT_EQ(write(fd, req.data(), req.size()), ssize_t(req.size()));
        std::vector<uint8_t> got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop look at its deadline again even when
            // nothing arrives. A missing reply therefore shows as a short or empty result, not as
            // a hang.
            if (poll(&p, 1, 50) > 0) {
                uint8_t buf[256];
                ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) got.insert(got.end(), buf, buf + n);
            }
        }
        return got;
    }

    SimProcess sim_;
    std::string path_;
};

TEST_F(SimProgram, AnswersTheLineCheckOnItsTerminalAcrossReopens) {
    // The process ID in the name keeps test runs going on at the same time from sharing a link.
    const std::string link =
        std::string(testing::TempDir()) + "/kvex-sim-" + std::to_string(getpid());
    start({"--link", link, "--seed", "7"});
    char target[256] = {};
    // readlink writes no terminating zero. The cleared buffer and the size less one make sure that
    // one follows.
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(path_, target);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int fd = OpenPort(link);
        ASSERT_GE(fd, 0);
        // Drops bytes left over from before this round, which would otherwise be taken for the
        // start of the reply.
        tcflush(fd, TCIOFLUSH);
        const auto r = Exchange(fd, Request(5, 0, {1, 2}), 36);
        ASSERT_EQ(r.size(), 36u);
        EXPECT_EQ(r[0], 0x00);
        EXPECT_EQ(r[1], 0xAA);
        // The reply repeats the command number at byte 2 and the request's data words from byte 6,
        // so data word 1 is the 2 that was sent.
        EXPECT_EQ(W(r, 2), 5);
        EXPECT_EQ(D(r, 1), 2);
        close(fd);  // the client goes away and comes back
    }

    const int status = stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(access(link.c_str(), F_OK), 0);  // its link is gone
}

TEST_F(SimProgram, TakesItsProfileAndFaultsFromTheCommandLine) {
    start({"--ccd-type", "4", "--virtual-pixels", "2048", "--adc-max", "1024", "--unpaced",
           "--fault", "no-reply:8"});
    int fd = OpenPort(path_);
    ASSERT_GE(fd, 0);
    const auto hw = Exchange(fd, Request(10, 0), 36);
    ASSERT_EQ(hw.size(), 36u);
    EXPECT_EQ(W(hw, 4), 4);
    EXPECT_EQ(W(hw, 10), 2048);
    EXPECT_EQ(W(hw, 22), 1024);
    // No byte comes for command 8, so this takes the full second. The next request is still
    // answered, which shows that the fault silences one command and not the simulator.
    EXPECT_TRUE(Exchange(fd, Request(8, 0), 36).empty());
    EXPECT_EQ(Exchange(fd, Request(9, 0, {0}), 128).size(), 128u);
    close(fd);
}

// At 9600 Bd a byte takes 1.04 ms: a paced 36-byte reply is due 2 ms + 37.5 ms after
// its request. Chunked, it comes in about nine writes of four bytes; per byte, in up to
// 36. Neither may finish early: chunks gather bytes, they never send ahead.
TEST_F(SimProgram, PacedBytesLeaveInChunksOfTheWindowAndNeverEarly) {
    struct Mode {
        const char* name;
        std::vector<std::string> args;
        // Only an upper limit, since one read may pick up several writes. 36 bytes in fours make 9
        // writes, and 14 leaves room for uneven scheduling.
        size_t maxReads;
    };
    const Mode modes[] = {
        {"chunked", {"--baud-index", "0"}, 14},
        {"per-byte", {"--baud-index", "0", "--per-byte"}, 36},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        start(m.args);
        int fd = OpenPort(path_);
        ASSERT_GE(fd, 0);
        const auto req = Request(5, 0, {1, 2});
        // Taken before the write, so the measured time can only be longer than the reply really
        // took, never shorter.
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(write(fd, req.data(), req.size()), ssize_t(req.size()));
        size_t got = 0, reads = 0;
        const auto until = sent + std::chrono::seconds(2);
        while (got < 36 && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buf[64];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) continue;
            got += static_cast<size_t>(n);
            ++reads;
        }
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        close(fd);
        // The next mode starts its own process through the same sim_, so this one has to end
        // first.
        stop();
        EXPECT_EQ(got, 36u);
        // 36 bytes of 10 bits at 9600 Bd take 37.5 ms; with the 2 ms before them that is 39.5 ms,
        // and the limit sits half a millisecond below.
        EXPECT_GE(took, 0.039);
        EXPECT_LE(reads, m.maxReads);
    }
}

TEST_F(SimProgram, RefusesABadArgument) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        // Sends the child's complaint about the argument to /dev/null, out of the test's own
        // output.
        dup2(null, 2);
        execl(KVEX_SENSOR_SIM_EXE, KVEX_SENSOR_SIM_EXE, "--fault", "melted", nullptr);
        // Reached only if execl fails. _exit skips the exit handlers copied from the test process,
        // and 127 cannot be mistaken for the expected 2.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
