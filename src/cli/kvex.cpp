#include "cli/kvex.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/session.h"
#include "platform/console/console_provider.h"
#include "platform/platform.h"

namespace kvex {

namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int) { g_stop = 1; }

// Installs the provider for one run and takes it away again, whatever happens.
class ProviderScope {
public:
    explicit ProviderScope(ConsoleProvider* given) {
        if (!given) {
            own_ = std::make_unique<ConsoleProvider>();
            given = own_.get();
        }
        provider = given;
        InstallPlatformProvider(provider);
    }
    ~ProviderScope() { InstallPlatformProvider(nullptr); }
    ConsoleProvider* provider;

private:
    std::unique_ptr<ConsoleProvider> own_;
};

}  // namespace

void InstallKvexSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait in poll ends at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write instead
}
void RequestKvexStop() { g_stop = 1; }
bool KvexStopRequested() { return g_stop != 0; }
void ClearKvexStop() { g_stop = 0; }

int RunKvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            ConsoleProvider* given) {
    CLI::App app{"kvex: the K-VEX-ZR MASTER/SLAVE sensor pair from a shell", "kvex"};
    app.set_version_flag("--version", std::string("kvex ") + KVEX_VERSION);
    app.require_subcommand(1);
    app.fallthrough();  // global options may also follow the sub-command

    GlobalOptions g;
    app.add_option("--port", g.port,
                   "COMn (mapped by the settings file), a device path, or simulator");
    app.add_option("--baud", g.baud, "9600, 19200, 38400, 57600 or 115200 (or index 0..4)");
    app.add_option("--timeout", g.timeout, "port read time-out in seconds")
        ->check(CLI::PositiveNumber);
    app.add_option("--settings", g.settings, "settings file (default: ZR-MS-Scope.ini)");
    app.add_flag("-v,--verbose", g.verbose, "show the link's status texts on standard error");

    auto* ports = app.add_subcommand("ports", "serial devices and the COMn mappings");
    auto* identify = app.add_subcommand("identify", "hardware, firmware and models");

    GetOptions get;
    auto* getCmd = app.add_subcommand("get", "read the three parameter sets");
    getCmd->add_option("--from", get.from, "ram or eeprom")
        ->check(CLI::IsMember({"ram", "eeprom"}));
    getCmd->add_option("-o,--output", get.output, "output file (default: standard output)");
    getCmd->add_option("--format", get.format, "ini or json")
        ->check(CLI::IsMember({"ini", "json"}));

    SendOptions send;
    auto* sendCmd = app.add_subcommand("send", "write a parameter file to the sensors");
    sendCmd->add_option("FILE", send.file, "parameter file")->required();
    sendCmd->add_option("--to", send.to, "ram or eeprom")
        ->required()
        ->check(CLI::IsMember({"ram", "eeprom"}));
    sendCmd->add_flag("--dry-run", send.dryRun, "show the changes, write nothing");

    RecordOptions record;
    auto* recordCmd = app.add_subcommand("record", "record measured values");
    auto* samples = recordCmd->add_option("--samples", record.samples, "number of samples")
                        ->check(CLI::PositiveNumber);
    recordCmd->add_option("--duration", record.duration, "seconds to record")
        ->check(CLI::PositiveNumber)
        ->excludes(samples);
    recordCmd->add_option("--interval", record.interval, "seconds between samples")
        ->check(CLI::NonNegativeNumber);
    recordCmd->add_option("--format", record.format, "csv, jsonl or dat")
        ->check(CLI::IsMember({"csv", "jsonl", "dat"}));
    recordCmd->add_option("-o,--output", record.output, "output file (default: standard output)");
    recordCmd->add_flag("--mqtt", record.mqtt,
                        "publish the samples to the broker of the settings file's [MQTT] section");
    recordCmd->add_option("--report", record.report,
                          "write the measurement report as PDF at the end of the recording");

    std::string videoFormat = "csv";
    auto* video = app.add_subcommand("video", "one video cycle of both sensors");
    video->add_option("--format", videoFormat, "csv or json")
        ->check(CLI::IsMember({"csv", "json"}));

    auto* teach = app.add_subcommand("teach", "teach the present value as the setpoint");
    auto* reset = app.add_subcommand("reset", "reset the held maximum and minimum");

    int baudIndex = 0;
    auto* baud = app.add_subcommand("baud", "switch the sensor and the port to another rate");
    baud->add_option("INDEX", baudIndex, "0 9600, 1 19200, 2 38400, 3 57600, 4 115200")
        ->required()
        ->check(CLI::Range(0, 4));

    std::string calibFile, calibSensor;
    auto* flash = app.add_subcommand("flash-calib", "write a calibration file into a flash");
    flash->add_option("FILE", calibFile, "calibration file")->required();
    flash->add_option("--sensor", calibSensor, "master or slave")
        ->required()
        ->check(CLI::IsMember({"master", "slave"}));

    std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    std::reverse(rest.begin(), rest.end());  // CLI11 takes the vector back to front
    try {
        app.parse(rest);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitUsage;
    }

    ProviderScope scope(given);
    Session session(g, *scope.provider, err);
    try {
        if (*ports) return CmdPorts(g, out);
        if (*identify) return CmdIdentify(session, out);
        if (*getCmd) return CmdGet(session, get, out);
        if (*sendCmd) return CmdSend(session, send, out);
        if (*recordCmd) return CmdRecord(session, record, out);
        if (*video) return CmdVideo(session, videoFormat, out);
        if (*teach) return CmdTeach(session, out);
        if (*reset) return CmdReset(session, out);
        if (*baud) return CmdBaud(session, baudIndex, out);
        if (*flash) return CmdFlashCalib(session, calibFile, calibSensor, out);
    } catch (const KvexFailure& f) {
        err << "kvex: " << f.what() << '\n';
        return f.code;
    }
    return kExitUsage;
}

}  // namespace kvex
