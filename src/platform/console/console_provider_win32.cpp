// The console provider on Windows: COM ports through the Win32 back end, the simulated
// pair as on POSIX, and processes through CreateProcess.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "platform/console/console_provider.h"
#include "platform/console/console_state.h"
#include "platform/console/serial_port_win32.h"
#include "platform/program_dir.h"
#include "platform/text_win32.h"
#include "sensor/sensor_pair.h"

// After the program's own headers: its macros must not rename them.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kvex {

namespace {

// The tool's own words for a refused port, with what the user can do about it.
std::string OpenErrorText(const std::string& device, SerialOpenCause cause,
                          const std::string& osText) {
    switch (cause) {
        case SerialOpenCause::Busy:
            return device + ": access denied: another program has the port open";
        case SerialOpenCause::Missing:
            return device + ": no such port: is the adapter plugged in?";
        case SerialOpenCause::NotSerial:
            return device + ": not a serial device";
        case SerialOpenCause::BadSettings:
            return "unsupported line settings";
        default:
            return device + ": " + osText;
    }
}

// The simulated pair, paced in real time; it has no driver to ask or flush.
class PairDevice : public PortDevice {
public:
    PairDevice(kvexsim::SensorPair* pair, std::function<double()> clock)
        : pair_(pair), clock_(std::move(clock)) {}
    int setLine(const LineSettings& line) override {
        pair_->setLineBaud(line.baud);
        return 0;
    }
    bool fetch(Fetch, std::vector<uint8_t>* into) override {
        const double t = clock_();
        pair_->advance(t);
        pair_->read(t, into);
        return true;
    }
    int write(const uint8_t* data, int count, double) override {
        if (count > 0) pair_->write(data, static_cast<size_t>(count), clock_());
        return count;
    }
    void wait(double until) override {
        const double due = std::min(until, pair_->nextArrival());
        const double left = due - clock_();
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
    void flushInput() override {}
    void flushOutput() override {}
    kvexsim::SensorPair* pair() const { return pair_; }

private:
    kvexsim::SensorPair* pair_;
    std::function<double()> clock_;
};

}  // namespace

struct ConsoleProvider::Impl : ConsoleState {
    std::map<int, HANDLE> children;
    int nextChild = 1;
};

ConsoleProvider::ConsoleProvider()
    : SerialPorts(static_cast<SerialBackend&>(*this)), d_(std::make_unique<Impl>()) {}

ConsoleProvider::~ConsoleProvider() {
    closeAll();
    for (auto& [h, process] : d_->children) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

ConsoleState& ConsoleProvider::state() { return *d_; }
const ConsoleState& ConsoleProvider::state() const { return *d_; }

// A moment for input when there is none, so that waiting loops cost no processor.
void ConsoleProvider::waitForInput(double seconds) {
    const double until = d_->now() + seconds;
    for (int port = 1; port <= 255; ++port) {
        if (!isOpen(port)) continue;
        if (PortDevice* dev = device(port)) dev->wait(until);
        break;
    }
    if (d_->now() < until)
        std::this_thread::sleep_for(std::chrono::duration<double>(until - d_->now()));
}

std::string ConsoleProvider::defaultDevice(int port) { return "COM" + std::to_string(port); }

SerialBackend::Opened ConsoleProvider::open(int port, const std::string& dev,
                                            const LineSettings& line, int) {
    Opened o;
    auto clock = [impl = d_.get()] { return impl->now(); };
    if (dev == kConsoleSimulatorDevice) {
        kvexsim::SensorPair& pair = d_->pairOn(port, line.baud);
        auto device = std::make_unique<PairDevice>(&pair, clock);
        device->setLine(line);
        o.cause = SerialOpenCause::Opened;
        o.device = std::move(device);
        return o;
    }
    Win32Opened w = OpenWin32Port(dev, line, clock, &d_->driverCalls);
    o.cause = w.cause;
    o.osText = w.osText;
    o.device = std::move(w.device);
    if (!o.device) d_->openError = OpenErrorText(dev, o.cause, o.osText);
    return o;
}

std::vector<ComDeviceInfo> ConsoleProvider::listDevices() { return ListWin32Ports(); }

// ---- system ----------------------------------------------------------------------------

namespace {
std::string FindProgram(const std::string& name);
}

std::string ConsoleProvider::GetProjectDir() {
    if (!d_->projectDir.empty()) return d_->projectDir;
    // As the station: beside the program when that is writable (a portable install),
    // else the user's folder of the station under %APPDATA%, made when missing and given
    // the settings shipped beside the program.
    const std::string exe = ExecutablePath();
    const std::string dir = exe.empty() ? std::string() : exe.substr(0, exe.find_last_of('/'));
    return ChooseProjectDir(dir, PerUserConfigDir(), {kSettingsFileName}).dir;
}

namespace {
// The program's own file: an absolute path as given, or a name found in the search
// path's absolute folders (never the working folder, which Windows would try first).
std::string FindProgram(const std::string& name) {
    auto isFile = [](const std::string& path) { return KindOfFile(path) == FileKind::Regular; };
    auto absolute = [](const std::string& p) {
        return p.size() > 2 && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
    };
    auto withExe = [&](const std::string& p) -> std::string {
        if (isFile(p)) return p;
        if (isFile(p + ".exe")) return p + ".exe";
        return {};
    };
    if (absolute(name)) return withExe(name);
    if (name.find_first_of("\\/:") != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t to = dirs.find(';', from);
        if (to == std::string::npos) to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        if (absolute(dir)) {
            const std::string found = withExe(dir + "\\" + name);
            if (!found.empty()) return found;
        }
        from = to + 1;
    }
    return {};
}
}  // namespace

int ConsoleProvider::LaunchExecutableEx(const std::string& program, int, int* handle) {
    // The first word (double quotes group) names the program; the rest are its arguments.
    std::string first, rest;
    std::size_t i = program.find_first_not_of(" \t");
    if (i == std::string::npos) return -1;
    if (program[i] == '"') {
        const std::size_t close = program.find('"', i + 1);
        if (close == std::string::npos) return -1;
        first = program.substr(i + 1, close - i - 1);
        rest = program.substr(close + 1);
    } else {
        const std::size_t end = program.find_first_of(" \t", i);
        first = program.substr(i, end == std::string::npos ? std::string::npos : end - i);
        rest = end == std::string::npos ? std::string() : program.substr(end);
    }
    const std::string exe = FindProgram(first);
    if (exe.empty()) return -1;
    std::wstring line = Wide("\"" + exe + "\"" + rest);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(Wide(exe).c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        return -1;
    ::CloseHandle(info.hThread);
    const int h = d_->nextChild++;
    d_->children[h] = info.hProcess;
    if (handle) *handle = h;
    return 0;
}

int ConsoleProvider::TerminateExecutable(int handle) {
    auto it = d_->children.find(handle);
    if (it == d_->children.end()) return -1;
    HANDLE process = it->second;
    d_->children.erase(it);
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, 1000);
    ::CloseHandle(process);
    return 0;
}

}  // namespace kvex
