// The kvex program against kvex-sensor-sim on a pseudo-terminal: the real serial path,
// the program's exit codes, Ctrl-C and SIGTERM, a busy port and a pulled cable.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/records.h"
#include "files/parameter_file.h"
#include "files/recorder_file.h"
#include "kvex_fixture.h"
#include "text_file.h"
#include "unit/sensor/sim_process.h"

using namespace kvex;

namespace {

using testtext::Lines;
using testtext::ReadFile;

// The kvex program as a child, its standard output and error read through pipes.
class Child {
public:
    // Both pipes are made before the fork so that the two processes share them. In the child fork
    // returns 0, so that branch must end in execv or _exit and never fall through into the test's
    // own code.
    explicit Child(std::vector<std::string> args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            // Descriptors 1 and 2 now hold their own copies of the write ends, so all four
            // originals can go.
            for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
            args.insert(args.begin(), KVEX_EXE);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(&a[0]);
            // execv finds the end of the list by this null pointer. The entries point into the
            // strings of `args`, which must stay unchanged from here on.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and 127 is the shell's code for a command that was not
            // found.
            _exit(127);
        }
        // The parent must give up its write ends: while it held one, the reads in Wait would never
        // see the end of the output.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Child() {
        // Still positive only when Wait was not reached, for example after a failed ASSERT. The
        // child is then killed and reaped, so that no recording runs on into the next test.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    // Reads standard output until it holds `lines` lines or `seconds` pass.
    std::string ReadLines(size_t lines, double seconds) {
        pollfd p{out_, POLLIN, 0};
        // Time is counted in rounds of at most 10 ms, so `seconds` is an upper limit: 10 allows
        // 1000 polls, and rounds that find data end sooner.
        for (int waited = 0; waited < seconds * 1000; waited += 10) {
            if (static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) >= lines) break;
            if (poll(&p, 1, 10) > 0) {
                char buf[4096];
                const ssize_t n = read(out_, buf, sizeof buf);
                // A closed pipe also wakes poll; read then gives 0, and the loop ends with what
                // has come so far.
                if (n <= 0) break;
                out.append(buf, static_cast<size_t>(n));
            }
        }
        return out;
    }
    void Signal(int sig) { kill(pid_, sig); }
    // Waits for the end; the exit code, or -1 when it did not exit normally.
    int Wait() {
        // Output is read to its end before waitpid, because a child blocked on a full pipe would
        // never exit. The text is added to what ReadLines already took, so `out` holds the whole
        // output.
        char buf[4096];
        ssize_t n;
        while ((n = read(out_, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        while ((n = read(err_, buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        // The number may be reused once the child is reaped; -1 keeps the destructor from killing
        // a stranger.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out, err;

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

class KvexPty : public clitest::KvexTest {
protected:
    void SetUp() override {
        // The base class goes first: it makes the directory in which Path places the link.
        KvexTest::SetUp();
        tty = sim.start({"--baud-index", "4", "--link", Path("ttySIM")});
        ASSERT_FALSE(tty.empty());
    }
    // The options for the connection come before the sub-command. The program's name is left out,
    // as Child puts it in front.
    std::vector<std::string> Args(std::vector<std::string> rest) {
        std::vector<std::string> a = {"--settings",   settings, "--port",
                                      Path("ttySIM"), "--baud", "115200"};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    sensortest::SimProcess sim;
    std::string tty;
};

TEST_F(KvexPty, GetAndRecordDatMatchTheStationsWritersOverARealTerminal) {
    Child get(Args({"get", "--from", "eeprom", "-o", Path("got.ini")}));
    ASSERT_EQ(get.Wait(), 0) << get.err;
    // The station's writer with the sets the link reads in-process from the same pair.
    const clitest::Result in = Run({"get", "--from", "eeprom"}, Path("ttySIM"));
    ASSERT_EQ(in.code, 0) << in.err;
    // `parameter` is the global record filled by the in-process run above, so that run has to
    // succeed first.
    ASSERT_EQ(SendParaToFile(parameter, Path("station.ini")), 1);
    EXPECT_EQ(ReadFile(Path("got.ini")), ReadFile(Path("station.ini")));

    Child rec(Args({"record", "--samples", "10", "--format", "dat", "-o", Path("r.dat")}));
    ASSERT_EQ(rec.Wait(), 0) << rec.err;
    ASSERT_EQ(Run({"identify"}, Path("ttySIM")).code, 0);  // calibration words in-process
    ASSERT_EQ(Run({"get"}, Path("ttySIM")).code, 0);
    ASSERT_EQ(WriteRecorderHeaderTo(Path("expected.dat"), 0, false, 0.0, 10), 1);
    const auto got = Lines(ReadFile(Path("r.dat")));
    const auto want = Lines(ReadFile(Path("expected.dat")));
    // Ten samples at one line each leave ten lines for the header.
    ASSERT_EQ(got.size(), 20u);
    // The comparison starts at the third line; the first two are not checked.
    for (size_t i = 2; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
    // After the header come the samples: seven tabs make eight columns.
    for (size_t i = want.size(); i < got.size(); ++i)
        EXPECT_EQ(std::count(got[i].begin(), got[i].end(), '\t'), 7) << got[i];
}

TEST_F(KvexPty, EverySubCommandRunsOverTheTerminal) {
    const std::string calib =
        std::string(KVEX_SOURCE_DIR) + "/tests/fuzz/corpus/calibration_file/table-2048.dat";
    struct Case {
        std::vector<std::string> args;
        // 0 means that the number of lines is not checked.
        size_t outLines;
    };
    // The sensors' own sets with another setpoint: a parameter file names every field.
    Child get(Args({"get", "--from", "eeprom", "-o", Path("p.ini")}));
    ASSERT_EQ(get.Wait(), 0) << get.err;
    ParameterRecord wanted;
    ASSERT_EQ(ReadParaFromFile(wanted, Path("p.ini")), 1) << szStatus;
    wanted.PARA0.umSetpoint = 47000;
    ASSERT_EQ(SendParaToFile(wanted, Path("p.ini")), 1);
    // The order matters: `send` stores the changed setpoint before `teach`, `reset` and
    // `flash-calib` run, so the last check also shows that 47000 outlives them.
    for (const Case& c : {Case{{"identify"}, 5}, Case{{"get", "--format", "json"}, 0},
                          Case{{"send", Path("p.ini"), "--to", "eeprom"}, 1},
                          Case{{"record", "--samples", "3", "--format", "jsonl"}, 3},
                          Case{{"video"}, 129}, Case{{"teach"}, 1}, Case{{"reset"}, 0},
                          Case{{"flash-calib", calib, "--sensor", "master"}, 1}}) {
        Child k(Args(c.args));
        EXPECT_EQ(k.Wait(), 0) << c.args[0] << ": " << k.err;
        if (c.outLines) {
            EXPECT_EQ(Lines(k.out).size(), c.outLines) << c.args[0] << k.out;
        }
    }
    Child check(Args({"get", "--from", "eeprom"}));
    ASSERT_EQ(check.Wait(), 0);
    EXPECT_NE(check.out.find("um-Setpoint = 47000"), std::string::npos);
}

TEST_F(KvexPty, CtrlCAndSigtermEndARecordingCleanlyWithEveryLineWritten) {
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string file = Path("stop-" + std::to_string(sig) + ".csv");
        Child k(Args({"record", "-o", file}));
        // Lines reach the file as they come: wait for a few there.
        for (int i = 0; i < 500 && Lines(ReadFile(file)).size() < 6; ++i) usleep(10000);
        k.Signal(sig);
        EXPECT_EQ(k.Wait(), 0) << k.err;
        const std::string text = ReadFile(file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "no half line";
        // The first line holds the column names, so the six lines waited for above are at least
        // five samples.
        const size_t samples = Lines(text).size() - 1;
        EXPECT_GE(samples, 5u);
        // An exact match: the count reported must be that of the file, with nothing else on
        // standard error.
        EXPECT_EQ(k.err, "kvex: stopped after " + std::to_string(samples) + " samples\n");
    }
    // On standard output as well, line by line.
    Child k(Args({"record"}));
    EXPECT_GE(Lines(k.ReadLines(4, 10)).size(), 4u) << "lines are flushed as they come";
    k.Signal(SIGINT);
    EXPECT_EQ(k.Wait(), 0);
}

TEST_F(KvexPty, ABusyPortEndsWithCode5AndSaysSo) {
    const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file and conflicts with one taken through a separate open of
    // the device. It must be held until the child has ended, hence the close after Wait.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Child k(Args({"identify"}));
    EXPECT_EQ(k.Wait(), 5);
    EXPECT_NE(k.err.find("device or resource busy"), std::string::npos) << k.err;
    close(fd);
}

TEST_F(KvexPty, ASensorThatGoesAwayMidRecordLeavesEveryReceivedSample) {
    Child k(Args({"record", "-o", Path("r.csv")}));
    for (int i = 0; i < 500 && Lines(ReadFile(Path("r.csv"))).size() < 6; ++i) usleep(10000);
    // The simulator goes only once five samples are in the file, so the loss falls in the middle
    // of the recording.
    sim.stop();
    EXPECT_EQ(k.Wait(), 3) << k.err;
    const std::string text = ReadFile(Path("r.csv"));
    const size_t samples = Lines(text).size() - 1;
    EXPECT_GE(samples, 5u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(k.err.find("after " + std::to_string(samples) + " samples"), std::string::npos)
        << k.err;
}

TEST_F(KvexPty, ATornReplyEndsARecordingAtTheTimeOutAsBefore) {
    // Every recorder reply stops after 20 of its 36 bytes.
    tty = sim.start({"--baud-index", "4", "--link", Path("ttySIM"), "--fault", "short:19"});
    ASSERT_FALSE(tty.empty());
    const auto start = std::chrono::steady_clock::now();
    Child k(Args({"record", "--samples", "5", "-o", Path("r.csv")}));
    EXPECT_EQ(k.Wait(), 3) << k.err;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the full time-out was waited for; the upper one leaves 5 s for
    // starting the program and ending it.
    EXPECT_GE(took, TIMEOUT);
    EXPECT_LT(took, TIMEOUT + 5);
    EXPECT_EQ(Lines(ReadFile(Path("r.csv"))).size(), 1u);  // the column names only
    EXPECT_NE(k.err.find(Path("ttySIM") + ": Timeout-RS-232... after 0 samples"), std::string::npos)
        << k.err;
}

TEST_F(KvexPty, TheDoneCommandOfTheReadmeGivesOneHundredLines) {
    // Built without Args, as this run uses the built-in simulator and not the terminal.
    Child k({"--port", "simulator", "record", "--samples", "100", "--format", "csv"});
    ASSERT_EQ(k.Wait(), 0) << k.err;
    EXPECT_EQ(Lines(k.out).size(), 101u);  // the column line and 100 samples
}

}  // namespace
