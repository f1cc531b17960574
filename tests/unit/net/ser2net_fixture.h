// A real ser2net serving a serial device (the sensor program's pseudo-terminal) on two
// free loopback ports: one with the RFC 2217 COM-port option, one raw. Started from a
// generated configuration, ended with SIGTERM, or killed as a crashed server would be.
// Without test framework, so that the benchmarks take it too.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "local_services.h"

namespace nettest {

// The rate the terminal's settings hold now, as the sensor program on it sees them.
inline long PtyRate(const std::string& tty) {
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ::close(fd);
    switch (::cfgetospeed(&t)) {
        case B19200:
            return 19200;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// True while something listens on the loopback port (a bind to it fails).
inline bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    close(fd);
    return taken;
}

using testlocal::FreeLoopbackPort;

class Ser2net {
public:
    Ser2net() {
        char tmpl[] = "/tmp/kvex-ser2net-XXXXXX";
        if (mkdtemp(tmpl)) dir_ = tmpl;
        rfcPort = FreeLoopbackPort();
        rawPort = FreeLoopbackPort();
        while (rawPort == rfcPort) rawPort = FreeLoopbackPort();
    }
    ~Ser2net() {
        stop();
        if (!dir_.empty()) {
            unlink((dir_ + "/ser2net.yaml").c_str());
            unlink((dir_ + "/ser2net.log").c_str());
            unlink((dir_ + "/ser2net.pid").c_str());
            rmdir(dir_.c_str());
        }
    }

    // Serves `device` at `baud` (8N1) on both ports; false, with the reason in
    // `problem`, when it did not come up.
    bool start(const std::string& device, long baud = 19200) {
        stop();
        problem.clear();
        const std::string exe = testlocal::FindProgram("ser2net");
        if (exe.empty()) {
            problem = "ser2net is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
        const std::string line = "serialdev," + device + "," + std::to_string(baud) + "n81,local";
        std::ofstream(dir_ + "/ser2net.yaml")
            << "%YAML 1.1\n---\n"
            << "connection: &rfc2217\n"
            << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << rfcPort << "\n"
            << "  connector: " << line << "\n"
            << "  options:\n    kickolduser: true\n"
            << "connection: &raw\n"
            << "  accepter: tcp,127.0.0.1," << rawPort << "\n"
            << "  connector: " << line << "\n"
            << "  options:\n    kickolduser: true\n";
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            const std::string log = dir_ + "/ser2net.log";
            if (FILE* f = freopen(log.c_str(), "w", stdout)) dup2(fileno(f), 2);
            const std::string cfg = dir_ + "/ser2net.yaml", pid = dir_ + "/ser2net.pid";
            execl(exe.c_str(), exe.c_str(), "-n", "-u", "-c", cfg.c_str(), "-P", pid.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (Listening(rfcPort) && Listening(rawPort)) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                problem = "ser2net ended at once: " + log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        problem = "ser2net does not listen: " + log();
        return false;
    }

    // SIGTERM, or SIGKILL as a crash; waits for the end.
    void stop(int sig = SIGTERM) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

    std::string rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(rfcPort); }
    std::string rawUrl() const { return "socket://127.0.0.1:" + std::to_string(rawPort); }
    std::string log() const {
        std::ifstream in(dir_ + "/ser2net.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int rfcPort = 0, rawPort = 0;
    std::string problem;

private:
    std::string dir_;
    pid_t pid_ = -1;
};

}  // namespace nettest
