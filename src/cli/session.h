// One run of a sub-command against the sensor pair: settings, port, line check and
// the link's reports. Failures leave as KvexFailure with their exit code.
#pragma once

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "link/link_events.h"

namespace kvex {

class ConsoleProvider;

class KvexFailure : public std::runtime_error {
public:
    KvexFailure(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

// Standard output's reader went away (a pipe into `head`): the run ends quietly, as
// other tools do.
struct OutputClosed {};

// After a failed write to standard output: true when it failed because nobody reads it
// any longer (EPIPE, or a pipe or socket whose far end is closed).
bool OutputReaderGone();

// A failed write of data to `stream` (standard output unless `toFile`): OutputClosed when
// the reader went away, else KvexFailure (exit 4) naming `what`.
[[noreturn]] void ThrowWriteFailed(bool toFile, const std::string& what);

struct GlobalOptions {
    std::string port;      // COMn, a device, "simulator"; empty: the settings file's port
    std::string baud;      // a rate or an index 0..4; empty: the settings file's rate
    double timeout = 0;    // read time-out of the port in seconds; 0 keeps the link's
    std::string settings;  // settings file; empty: ZR-MS-Scope.ini in the program directory
    bool verbose = false;  // the link's status texts on standard error
};

class Session : public LinkEvents {
public:
    Session(const GlobalOptions& options, ConsoleProvider& provider, std::ostream& err);
    ~Session() override;

    // Settings, port and line check. Throws on failure (5 port, 3 line check).
    void Open();
    // Hardware identification, then both calibration sets (records for thresholds and
    // recorder headers).
    void Identify();
    void ReadCalibration();
    // The three sets from RAM (1) or EEPROM (2) into `parameter`; throws on a time-out.
    void ReadSets(int target);

    // Another observer of the link beside the session (a publisher); the session's own
    // reports come first.
    void AddObserver(LinkEvents* observer) { observers_.Add(observer); }
    void RemoveObserver(LinkEvents* observer) { observers_.Remove(observer); }

    int port() const { return port_; }
    // The settings file in use, once Open() has read it.
    const std::string& settingsPath() const { return settingsPath_; }
    const std::string& device() const { return device_; }
    const Identity& identity() const { return identity_; }
    // The last video cycle the link reported.
    const VideoCycle& videoCycle() const { return videoCycle_; }
    std::ostream& err() { return err_; }
    // Flash progress as the link reports it (set, address).
    std::function<void(int, unsigned)> onProgress;

    void StatusText(StatusScope scope, const std::string& text) override;
    void DeviceIdentified(const Identity& identity) override;
    void DeviceInfoLine(int line, const std::string& text) override;
    void TransferProgress(int set, unsigned address) override;
    void VideoCycleReceived(const VideoCycle& cycle) override { videoCycle_ = cycle; }

private:
    GlobalOptions options_;
    LinkEventsFanOut observers_;
    std::string settingsPath_;
    ConsoleProvider& provider_;
    std::ostream& err_;
    int port_ = 1;
    std::string device_;
    bool open_ = false;
    Identity identity_;
    VideoCycle videoCycle_;
};

// Baud-rate index of "9600".."115200" or "0".."4"; -1 for anything else.
int ParseBaud(const std::string& text);

}  // namespace kvex
