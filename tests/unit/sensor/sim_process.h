// Starts kvex-sensor-sim as a child process and reads the terminal path it prints.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace sensortest {

class SimProcess {
public:
    // `exe`: another build of the sensor program than this tree's.
    explicit SimProcess(std::string exe = KVEX_SENSOR_SIM_EXE) : exe_(std::move(exe)) {}
    ~SimProcess() { stop(); }

    // Returns the terminal's path, empty when the program did not start. A program
    // still running from an earlier start is ended first.
    std::string start(std::vector<std::string> args) {
        stop();
        int out[2];
        if (pipe(out) != 0) return {};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return {};
        if (pid_ == 0) {
            // A test that crashes or is killed takes its sensor program with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            args.insert(args.begin(), exe_);
            for (auto& a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string path;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') path += c;
        close(out[0]);
        return path;
    }

    // SIGTERM, then the wait status (-1 when no program was running).
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    std::string exe_;
    pid_t pid_ = -1;
};

}  // namespace sensortest
