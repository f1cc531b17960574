// Platform services for a program without a window: the event loop and clock, serial
// ports on POSIX terminals or the simulated sensor pair, and the system's folders and
// programs. It serves those three roles only: the command-line tool has no panels,
// controls, graphs or pop-ups.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform_loop.h"
#include "platform/platform_roles.h"
#include "platform/platform_system.h"
#include "platform/serial_model.h"

namespace kvexsim {
class SensorPair;
}

namespace kvex {

struct ConsoleState;

// The device name that selects the in-process simulated pair.
constexpr const char* kConsoleSimulatorDevice = "simulator";

class ConsoleProvider : private SerialBackend,
                        public SerialPorts,
                        public LoopServices,
                        public SystemServices {
public:
    ConsoleProvider();
    ~ConsoleProvider() override;

    // The loop, serial and system roles; none else.
    PlatformServices services();

    // Called with the simulated pair as a simulator port opens (tests inject faults).
    void setSimulatorHook(std::function<void(kvexsim::SensorPair&)> hook);
    // The program directory GetProjectDir reports; empty restores the usual answer.
    void setProjectDir(std::string dir);

    // Why the last OpenComConfig failed, in the operating system's words with a hint
    // ("permission denied: add the user to the dialout group"); empty after a success.
    const std::string& lastOpenError() const;
    // Reads, writes and flushes asked of the terminals' drivers so far (waits not
    // counted): what the tool costs the system between a reply and the next request.
    long driverCalls() const;

    int OpenComConfig(int port, const std::string& deviceName, long baud, int parity, int dataBits,
                      int stopBits, int inQueue, int outQueue) override;

    // ---- event loop and time ----
    int RunUserInterface() override;
    int QuitUserInterface(int code) override;
    // Takes in what the ports have received and calls their receive callbacks; waits
    // a moment for input when there is none, so that waiting loops cost no processor.
    int ProcessSystemEvents() override;
    double Timer() override;
    void Delay(double seconds) override;

    // ---- system ----
    std::string GetProjectDir() override;
    // The program from the search path's absolute folders (never the working folder),
    // its arguments split at blanks, double quotes grouping.
    int LaunchExecutableEx(const std::string& program, int windowState, int* handle) override;
    int TerminateExecutable(int handle) override;

    struct Impl;

private:
    // SerialBackend: terminals and the simulated pair.
    Opened open(int port, const std::string& device, const LineSettings& line,
                int inQueue) override;
    std::string defaultDevice(int port) override;
    double timeNow() override;
#ifdef _WIN32
    std::vector<ComDeviceInfo> listDevices() override;
#endif

    // The state every system keeps (the system's own Impl extends it).
    ConsoleState& state();
    const ConsoleState& state() const;
    // Sleeps until input may have arrived on an open port, at most `seconds`.
    void waitForInput(double seconds);

    std::unique_ptr<Impl> d_;
};

}  // namespace kvex
