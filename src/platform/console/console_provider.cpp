// The console provider's parts that are the same on every system: the loop's quit, the
// clock, the simulated pair and the open error. Ports, waits and processes are each
// system's own (console_provider_posix.cpp, console_provider_win32.cpp).
#include "platform/console/console_provider.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/console/console_state.h"
#include "sensor/sensor_pair.h"

namespace kvex {

ConsoleState::ConsoleState() = default;
ConsoleState::~ConsoleState() = default;

kvexsim::SensorPair& ConsoleState::pairOn(int port, long baud) {
    auto& pair = pairs[port];
    if (!pair) {
        // The pair starts at the rate it is first opened at, as a sensor set up for that
        // line would; after that only its rate-change command moves it.
        kvexsim::Options options;
        // The request crosses the line at its rate too, as on a real line: rates seen
        // here are the rates a real pair gives.
        options.pacedRequests = true;
        const auto& rates = kvexsim::BaudTable();
        const auto at = std::find(rates.begin(), rates.end(), baud);
        if (at != rates.end()) options.baudIndex = static_cast<int>(at - rates.begin());
        pair = std::make_unique<kvexsim::SensorPair>(options);
        if (simHook) simHook(*pair);
    }
    return *pair;
}

PlatformServices ConsoleProvider::services() {
    PlatformServices s;
    s.loop = this;
    s.serial = this;
    s.system = this;
    return s;
}

void ConsoleProvider::setSimulatorHook(std::function<void(kvexsim::SensorPair&)> hook) {
    state().simHook = std::move(hook);
}
void ConsoleProvider::setProjectDir(std::string dir) { state().projectDir = std::move(dir); }
const std::string& ConsoleProvider::lastOpenError() const { return state().openError; }
long ConsoleProvider::driverCalls() const { return state().driverCalls; }

// ---- event loop and time -----------------------------------------------------------------

int ConsoleProvider::ProcessSystemEvents() {
    pullAll(Fetch::Fresh);
    if (!callbackDue()) {
        waitForInput(0.002);
        pullAll(Fetch::Fresh);
    }
    deliverAll();
    return 0;
}

int ConsoleProvider::RunUserInterface() {
    ConsoleState& s = state();
    s.quit = false;
    while (!s.quit) ProcessSystemEvents();
    s.quit = false;
    return s.quitCode;
}

int ConsoleProvider::QuitUserInterface(int code) {
    state().quit = true;
    state().quitCode = code;
    return 0;
}

double ConsoleProvider::Timer() { return state().now(); }
double ConsoleProvider::timeNow() { return state().now(); }

void ConsoleProvider::Delay(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// ---- serial ------------------------------------------------------------------------------

int ConsoleProvider::OpenComConfig(int port, const std::string& deviceName, long baud, int parity,
                                   int dataBits, int stopBits, int inQueue, int outQueue) {
    state().openError.clear();
    const int r = SerialPorts::OpenComConfig(port, deviceName, baud, parity, dataBits, stopBits,
                                             inQueue, outQueue);
    // Refused before any device was asked: the settings themselves.
    if (r < 0 && state().openError.empty()) state().openError = ComErrorDetail(port);
    return r;
}

}  // namespace kvex
