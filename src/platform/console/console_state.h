// What the console provider keeps on every system: its clock, the simulated pairs, the
// last open error and the loop's quit request. Each system's provider state extends it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kvexsim {
class SensorPair;
}

namespace kvex {

struct ConsoleState {
    ConsoleState();
    ~ConsoleState();

    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The simulated pair stays plugged to its port number: a rate change closes and
    // reopens the port and must find the same pair, at the rate it switched to.
    std::map<int, std::unique_ptr<kvexsim::SensorPair>> pairs;
    std::function<void(kvexsim::SensorPair&)> simHook;
    std::string projectDir;
    std::string openError;
    long driverCalls = 0;
    bool quit = false;
    int quitCode = 0;

    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The pair on a port, made at the first rate it is opened at.
    kvexsim::SensorPair& pairOn(int port, long baud);
};

}  // namespace kvex
