/*
 * Connects one command to the sensor pair and reads identity, calibration and parameter sets,
 * turning a failed step into a KvexFailure with its exit code. Open comes first: it sets the
 * defaults, registers the session as a link observer, applies the settings and the command-line
 * options, and connects. Identify, ReadCalibration and ReadSets then work over that link, whose
 * events come back through the observer methods and fill identity_ or print status text.
 */
#include "cli/session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ostream>

#include "cli/kvex.h"
#include "core/records.h"
#include "files/ini.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/evaluation.h"
#include "link/flash_transfer.h"
#include "link/identification.h"
#include "link/parameter_transfer.h"
#include "measure/thresholds.h"
#include "platform/console/console_provider.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

constexpr const char* kSettingsFileName = "ZR-MS-Scope.ini";

// "COM3" (any letter case) -> 3; 0 when the text is not a port number.
int ComNumber(const std::string& text) {
    // "COM" plus one to three digits, so n stays at 999 or below before the range check. "COM256"
    // gives 0, and Open then takes the text as a device name.
    if (text.size() < 4 || text.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return 0;
    int n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        n = n * 10 + (text[i] - '0');
    }
    return n >= 1 && n <= 255 ? n : 0;
}

}  // namespace

// Takes either the rate itself or its index, compared as exact text: "3" gives 3, while "03" gives
// -1.
int ParseBaud(const std::string& text) {
    for (int i = 0; i < 5; ++i)
        if (text == std::to_string(BaudRateOf(i)) || text == std::to_string(i)) return i;
    return -1;
}

bool OutputReaderGone() { return StdoutReaderGone(); }

void ThrowWriteFailed(bool toFile, const std::string& what) {
    // Only standard output can lose its reader; that case leaves as OutputClosed, apart from the
    // file failures.
    if (!toFile && OutputReaderGone()) throw OutputClosed{};
    throw KvexFailure(kExitFile, what);
}

Session::Session(const GlobalOptions& options, ConsoleProvider& provider, std::ostream& err)
    : options_(options), provider_(provider), err_(err) {}

Session::~Session() {
    if (open_) CloseCom(port_);
    // The link was given a pointer to observers_, a member that ends with this object, so it must
    // be withdrawn here.
    SetLinkEvents(nullptr);
}

void Session::StatusText(StatusScope, const std::string& text) {
    if (options_.verbose) err_ << "kvex: " << text << '\n';
}

void Session::DeviceIdentified(const Identity& identity) { identity_ = identity; }

void Session::DeviceInfoLine(int line, const std::string& text) {
    if (line >= 0 && line < 4) identity_.infoLines[line] = text;
}

void Session::TransferProgress(int set, unsigned address) {
    if (onProgress) onProgress(set, address);
}

void Session::Open() {
    InitRecordDefaults();
    ResetEvaluationRanges();
    observers_.Add(this);
    SetLinkEvents(&observers_);

    std::string settings = options_.settings;
    if (settings.empty()) {
        settings = MakePathname(GetProjectDir(), kSettingsFileName);
    } else {
        // ReadAppSettings below passes over an unreadable file without an error, so a file the
        // user named is tried here first.
        IniText probe;
        if (!probe.ReadFromFile(settings))
            throw KvexFailure(kExitFile, settings + ": settings file cannot be read");
    }
    // The records only: the tool shows no panel.
    const AppSettingsRead read = ReadAppSettings(settings);
    if (read.read) TakeAppSettings(read.in);
    settingsPath_ = settings;

    port_ = rs232port;
    std::string chosen;  // a device named on the command line
    if (!options_.port.empty()) {
        if (int n = ComNumber(options_.port)) {
            port_ = n;
        } else {
            chosen = options_.port;
        }
    }
    // A device named on the command line borrows the port number from the settings: with port 3
    // set there and /dev/ttyUSB1 given, 3 resolves to /dev/ttyUSB1 and other numbers still go
    // through the settings. The name is captured by value because the resolver outlives this call.
    provider_.setPortResolver([this, chosen](int n) {
        if (n == port_ && !chosen.empty()) return chosen;
        return SettingsPortDevice(n);
    });
    device_ = ComDeviceName(port_);

    int baud = rs232baudrate;
    if (!options_.baud.empty()) {
        baud = ParseBaud(options_.baud);
        if (baud < 0)
            throw KvexFailure(kExitUsage, "--baud " + options_.baud +
                                              ": not one of 9600, 19200, 38400, 57600, "
                                              "115200 (or 0..4)");
    }
    // Stored after the settings were taken, so that the command-line choices win over the file's
    // values.
    rs232port = port_;
    rs232baudrate = baud;

    const ConnectOutcome connected = Connect(port_, baud, options_.timeout);
    if (connected.kind == OutcomeKind::Refused) {
        const std::string reason = provider_.lastOpenError();
        throw KvexFailure(
            kExitPort,
            "cannot open " +
                (reason.empty() ? device_ + ": " + ComErrorText(connected.code) : reason));
    }
    // Set before the reply is checked: a port that opened but got no good answer is still closed
    // by the destructor, while a refused one is not.
    open_ = true;
    if (!connected.ok()) throw KvexFailure(kExitNoReply, device_ + ": " + connected.text);
}

void Session::Identify() {
    const Outcome identified = IdentifyHardware(port_);
    if (!identified.ok()) throw KvexFailure(kExitNoReply, device_ + ": " + identified.text);
}

void Session::ReadCalibration() {
    Delay(0.05);
    const CalibrationRead master = ReadCalibrationSet(1);
    if (!master.ok()) throw KvexFailure(kExitNoReply, device_ + ": " + master.text);
    // An empty page is a successful read without text; slot 2 holds the master's line and slot 3
    // the slave's.
    if (master.emptyPage) identity_.infoLines[2] = "MASTER: No info avialable!";
    Delay(0.1);
    const CalibrationRead slave = ReadCalibrationSet(2);
    if (!slave.ok()) throw KvexFailure(kExitNoReply, device_ + ": " + slave.text);
    if (slave.emptyPage) identity_.infoLines[3] = "SLAVE: No info avialable!";
}

// Target 1 is RAM and 2 is EEPROM. The first set that fails ends the loop, and the message carries
// its number, 0 to 2.
void Session::ReadSets(int target) {
    for (int set = 0; set < 3; ++set) {
        Delay(0.05);
        const Outcome read = ReadParameterSet(target, set);
        if (!read.ok())
            throw KvexFailure(kExitNoReply, device_ + ": " + read.text + " (parameter set " +
                                                std::to_string(set) + ")");
    }
}

}  // namespace kvex
