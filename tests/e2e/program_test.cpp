// The built station program itself, started as a user or a service manager starts it:
// --help and --version answer without a window, and a termination signal ends it the way
// its close box does (settings written, clean exit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "text_file.h"

namespace {

namespace fs = std::filesystem;

struct Child {
    pid_t pid = -1;
    int out = -1;  // standard output and error of the program, together
};

// Starts `exe` with `args` and exactly the environment `env`.
Child Start(const std::string& exe, std::vector<std::string> args, std::vector<std::string> env,
            const std::string& cwd) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        args.insert(args.begin(), exe);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    return {pid, pipeFds[0]};
}

// Collects the output until the program ends or `seconds` pass; the wait status, or -1
// when it was still running (it is then killed).
int Finish(Child& r, double seconds, std::string* output) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = -1;
    for (;;) {
        char buf[4096];
        ssize_t n;
        while ((n = read(r.out, buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
        if (waitpid(r.pid, &status, WNOHANG) == r.pid) break;
        if (std::chrono::steady_clock::now() > until) {
            kill(r.pid, SIGKILL);
            waitpid(r.pid, nullptr, 0);
            status = -1;
            break;
        }
        pollfd p{r.out, POLLIN, 0};
        poll(&p, 1, 20);
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(r.out, buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
    close(r.out);
    return status;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kvex-program-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir, ec);
    }

    // A copy of the program with its resources beside it: its folder is its own, so the
    // settings it writes land there and nowhere else.
    std::string PortableCopy() {
        const fs::path bin = fs::path(dir) / "bin";
        fs::create_directories(bin);
        fs::copy_file(KVEX_STATION_EXE, bin / "kvex-zr-ms-scope");
        for (const char* f :
             {"K-VEX-ZR-MS-ScopeV314-TSD.uir", "logo_kel.bmp", "logo_ora.bmp", "logo_vantra.bmp"})
            fs::copy_file(fs::path(KVEX_SOURCE_DIR) / "resources" / f, bin / f);
        return (bin / "kvex-zr-ms-scope").string();
    }
    std::vector<std::string> Env(bool display) const {
        std::vector<std::string> env = {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config",
                                        "PATH=/usr/bin:/bin"};
        if (display) env.push_back("QT_QPA_PLATFORM=offscreen");
        // A sanitizer build must not turn the exit code into a leak report.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
        return env;
    }

    std::string dir;
};

// No display at all: an answer that opened a window would end in "no display found".
TEST_F(Program, HelpAndVersionAnswerOnStandardOutputWithoutAWindow) {
    const struct {
        const char* arg;
        const char* starts;
    } cases[] = {{"--version", "kvex-zr-ms-scope 3.14\n"},
                 {"--help", "Usage: kvex-zr-ms-scope [--help] [--version]"},
                 {"-h", "Usage: kvex-zr-ms-scope [--help] [--version]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        Child r = Start(KVEX_STATION_EXE, {c.arg}, Env(false), dir);
        ASSERT_GT(r.pid, 0);
        std::string out;
        const int status = Finish(r, 20.0, &out);
        ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        EXPECT_EQ(out.rfind(c.starts, 0), 0u) << out;
    }
    // The help names the keys and the signals.
    Child r = Start(KVEX_STATION_EXE, {"--help"}, Env(false), dir);
    std::string out;
    Finish(r, 20.0, &out);
    EXPECT_NE(out.find("F5 RUN"), std::string::npos) << out;
    EXPECT_NE(out.find("SIGTERM"), std::string::npos) << out;
}

// SIGTERM (a shutdown, `systemctl stop`), SIGINT (Ctrl+C) and SIGHUP (the terminal gone)
// close the station as its close box does: the settings file is written, exit code 0.
TEST_F(Program, TerminationSignalsCloseItAsItsCloseBoxDoes) {
    const std::string exe = PortableCopy();
    const std::string ini = fs::path(exe).parent_path() / "ZR-MS-Scope.ini";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        // Only the port map: what the close writes is new.
        { std::ofstream(ini, std::ios::binary) << "[PORTS]\r\nCOM1 = simulator\r\n"; }
        Child r = Start(exe, {}, Env(true), dir);
        ASSERT_GT(r.pid, 0);
        std::this_thread::sleep_for(std::chrono::seconds(4));  // started and connected
        ASSERT_EQ(kill(r.pid, sig), 0);
        std::string out;
        const int status = Finish(r, 20.0, &out);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        const std::string written = testtext::ReadFile(ini);
        for (const char* line : {"[CONNECTION]\r\n", "COM Port = 1\r\n", "[APPLICATION]\r\n",
                                 "Panel touchscreen = 0\r\n", "COM1 = simulator\r\n"})
            EXPECT_NE(written.find(line), std::string::npos) << line << " missing in\n" << written;
    }
}

}  // namespace
