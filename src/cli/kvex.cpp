/*
 * Runs one kvex command line from arguments to exit code. CLI11 parses the arguments into option
 * structs, and its validators refuse bad values before a provider is installed or a session is
 * made. The chosen command then gets the session, writes its data to `out`, and returns a code or
 * throws, which is turned into an exit code and a message on `err`. Beside this stands a stop flag
 * that a signal handler or a direct call sets and that other code can poll.
 */
#include "cli/kvex.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/session.h"
#include "platform/console/console_provider.h"
#include "platform/platform.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

// volatile sig_atomic_t is a type that a signal handler may portably write, so the handler does
// nothing but set it and leaves the reaction to whoever polls KvexStopRequested.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int) { g_stop = 1; }

// Installs the provider for one run and takes it away again, whatever happens.
class ProviderScope {
public:
    // A provider passed in stays the caller's and is only installed here. With null, the scope
    // creates a ConsoleProvider and owns it.
    explicit ProviderScope(ConsoleProvider* given) {
        if (!given) {
            own_ = std::make_unique<ConsoleProvider>();
            given = own_.get();
        }
        provider = given;
        InstallPlatformProvider(provider);
    }
    // The body runs before own_ is destroyed, so the platform layer has let go of the provider by
    // the time an owned one is deleted.
    ~ProviderScope() { InstallPlatformProvider(nullptr); }
    ConsoleProvider* provider;

private:
    std::unique_ptr<ConsoleProvider> own_;
};

}  // namespace

void InstallKvexSignalHandlers() { InstallStopHandler(OnStopSignal); }
void RequestKvexStop() { g_stop = 1; }
bool KvexStopRequested() { return g_stop != 0; }
// The flag stays set until this is called; RunKvex does not clear it by itself.
void ClearKvexStop() { g_stop = 0; }

namespace {

// The order counts: NoCommandText lists the commands in it and suggests the first one that is
// close enough.
const char* const kCommands[] = {"ports", "identify", "get",   "send", "record",
                                 "video", "teach",    "reset", "baud", "flash-calib"};

// Letters to change, add or drop to turn one word into the other.
size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the edit table is enough. It starts as the cost of building each prefix of b from
    // nothing, so an empty a gives b's length. From "gt" to "get" the row goes from 0 1 2 3 to 1 0
    // 1 2 after the g and to 2 1 1 1 after the t; the last entry, 1, is the answer.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Keeps the previous row's value before it is overwritten, since the next column needs
            // it as its diagonal. The three candidates are dropping a letter of a, adding one of
            // b, and changing or keeping the letter.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// What to say when no command was recognised: the word that stood in its place.
std::string NoCommandText(const std::vector<std::string>& leftOver) {
    std::string list;
    for (const char* c : kCommands) list += std::string(list.empty() ? "" : ", ") + c;
    for (const std::string& word : leftOver) {
        // Options are passed over, so the first plain word is the one named.
        if (word.empty() || word[0] == '-') continue;
        std::string text = "'" + word + "' is not a command";
        for (const char* c : kCommands) {
            // Two edits are allowed, which covers two swapped letters: "sned" becomes "send" by
            // changing two. The first match in list order is taken and the search ends there.
            if (EditDistance(word, c) <= 2) {
                text += std::string("; did you mean '") + c + "'?";
                return text + "\nCommands: " + list;
            }
        }
        return text + "; commands: " + list;
    }
    return "a command is required: " + list;
}

// A number option's check: the text must be a finite number within [low, high] (low
// itself only when `lowIncluded`); `whole` asks for digits only. `wanted` says what is
// asked for, range included ("a whole number from 1 to 65535").
CLI::Validator NumberIn(double low, double high, bool lowIncluded, bool whole,
                        const std::string& wanted) {
    // The lambda captures by value because the validator lives on in the option after this
    // function has returned. An empty string tells CLI11 that the text passed; other text is the
    // error message.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const std::string bad = "'" + text + "' is not " + wanted;
            if (text.empty() || text.size() > 32) return bad;
            // strtod would also take a sign, a fraction or an exponent, so a count such as "1e3"
            // or "5.0" has to be refused here.
            if (whole && text.find_first_not_of("0123456789") != std::string::npos) return bad;
            errno = 0;
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            // Refuses trailing characters ("5s"), values too large for a double ("1e999"), and the
            // words "inf" and "nan", which strtod accepts. NaN has to go here, as each comparison
            // in the range check would be false for it and let it through.
            if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
                return bad;
            // With low 0 not included, "0" is refused for --timeout and --duration, while
            // --interval includes it.
            if (v < low || (v == low && !lowIncluded) || v > high) return bad;
            return std::string();
        },
        "");
}

const char kRates[] = "9600, 19200, 38400, 57600 or 115200 (or the index 0 to 4)";

// Only checks the text and leaves it as typed. A negative result from ParseBaud means neither a
// rate nor an index.
CLI::Validator BaudRate() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            return ParseBaud(text) < 0 ? "'" + text + "' is not one of " + kRates : "";
        },
        "");
}

// `what` ends the message, so it may carry advice: for --port it reads "an empty name is no port:
// give COMn, a device path or simulator".
CLI::Validator NotEmpty(const std::string& what) {
    return CLI::Validator(
        [what](std::string& text) -> std::string {
            return text.empty() ? "an empty name is no " + what : "";
        },
        "");
}

}  // namespace

// The first entry of args is the program's name, as in argv. `given` may be null, and then a
// console provider is made for this run. Exceptions other than OutputClosed and KvexFailure from a
// command pass through to the caller.
int RunKvex(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            ConsoleProvider* given) {
    CLI::App app{"kvex: the K-VEX-ZR MASTER/SLAVE sensor pair from a shell", "kvex"};
    app.set_version_flag("--version", std::string("kvex ") + KVEX_VERSION);
    // Exactly one command per run, so just one of the branches further down is taken.
    app.require_subcommand(1);
    app.fallthrough();  // global options may also follow the sub-command
    app.get_formatter()->column_width(34);

    // The options are bound to these variables by reference. One that is not given leaves the
    // struct's default in place, which is also what capture_default_str shows in the help.
    GlobalOptions g;
    app.add_option("--port", g.port,
                   "COMn (mapped by the settings file), a device path, simulator, or a "
                   "device server: rfc2217://HOST:PORT, socket://HOST:PORT (default: the "
                   "settings file's port, else COM1)")
        ->type_name("PORT")
        ->check(NotEmpty("port: give COMn, a device path or simulator"));
    app.add_option("--baud", g.baud,
                   std::string(kRates) + " (default: the settings file's rate, else 19200)")
        ->type_name("RATE")
        ->check(BaudRate());
    app.add_option("--timeout", g.timeout,
                   "read time-out of the port for block reads, in seconds (default: the link's)")
        ->type_name("SECONDS")
        ->check(NumberIn(0, 3600, false, false, "a number of seconds above 0 and up to 3600"));
    app.add_option("--settings", g.settings,
                   "settings file (default: ZR-MS-Scope.ini beside the program, else in "
                   "~/.config/kvex-zr-ms-scope/)")
        ->type_name("FILE");
    app.add_flag("-v,--verbose", g.verbose, "show the link's status texts on standard error");

    auto* ports = app.add_subcommand("ports", "serial devices and the COMn mappings");
    std::string identifyFormat = "text";
    auto* identify = app.add_subcommand("identify", "hardware, firmware and models");
    identify->add_option("--format", identifyFormat, "text or json")
        ->capture_default_str()
        ->check(CLI::IsMember({"text", "json"}));

    GetOptions get;
    auto* getCmd = app.add_subcommand("get", "read the three parameter sets");
    getCmd->add_option("--from", get.from, "ram or eeprom")
        ->capture_default_str()
        ->check(CLI::IsMember({"ram", "eeprom"}));
    getCmd->add_option("-o,--output", get.output, "output file (default: standard output)")
        ->type_name("FILE");
    getCmd->add_option("--format", get.format, "ini or json")
        ->capture_default_str()
        ->check(CLI::IsMember({"ini", "json"}));

    SendOptions send;
    auto* sendCmd = app.add_subcommand("send", "write a parameter file to the sensors");
    sendCmd->add_option("FILE", send.file, "parameter file")->required();
    // Required here, so the default in SendOptions never decides where a command line writes to.
    sendCmd->add_option("--to", send.to, "ram or eeprom")
        ->required()
        ->check(CLI::IsMember({"ram", "eeprom"}));
    sendCmd->add_flag("--dry-run", send.dryRun, "show the changes, write nothing");

    RecordOptions record;
    auto* recordCmd = app.add_subcommand("record", "record measured values");
    auto* samples =
        recordCmd
            ->add_option("--samples", record.samples,
                         "number of samples, 1 to 65535 (default: no limit)")
            ->type_name("N")
            ->check(NumberIn(1, kMaxRecordSamples, true, true,
                             "a whole number from 1 to " + std::to_string(kMaxRecordSamples)));
    // Excludes --samples: a recording is limited by count or by time, not both. With neither given
    // both stay 0, which means no limit.
    recordCmd
        ->add_option("--duration", record.duration,
                     "seconds to record, at most 31536000 (default: no limit)")
        ->type_name("SECONDS")
        ->check(NumberIn(0, kMaxRecordSeconds, false, false,
                         "a number of seconds above 0 and up to 31536000 (a year)"))
        ->excludes(samples);
    recordCmd
        ->add_option("--interval", record.interval,
                     "seconds between samples, 0 to 3600; 0 as fast as the line allows")
        ->type_name("SECONDS")
        ->capture_default_str()
        ->check(NumberIn(0, kMaxRecordInterval, true, false, "a number of seconds from 0 to 3600"));
    recordCmd->add_option("--format", record.format, "csv, jsonl or dat")
        ->capture_default_str()
        ->check(CLI::IsMember({"csv", "jsonl", "dat"}));
    recordCmd->add_option("-o,--output", record.output, "output file (default: standard output)")
        ->type_name("FILE");
    recordCmd->add_flag("--mqtt", record.mqtt,
                        "publish the samples to the broker of the settings file's [MQTT] section");
    recordCmd->add_option("--report", record.report,
                          "write the measurement report as PDF at the end of the recording");

    std::string videoFormat = "csv";
    auto* video = app.add_subcommand("video", "one video cycle of both sensors");
    video->add_option("--format", videoFormat, "csv or json")
        ->capture_default_str()
        ->check(CLI::IsMember({"csv", "json"}));

    auto* teach = app.add_subcommand("teach", "teach the present value as the setpoint");
    auto* reset = app.add_subcommand("reset", "reset the held maximum and minimum");

    // Kept as text because it may be a rate or an index; ParseBaud turns it into the index when
    // the command is started.
    std::string baudRate;
    auto* baud = app.add_subcommand("baud", "switch the sensor and the port to another rate");
    baud->add_option("RATE", baudRate, kRates)->type_name("RATE")->required()->check(BaudRate());

    std::string calibFile, calibSensor;
    auto* flash = app.add_subcommand("flash-calib", "write a calibration file into a flash");
    flash->add_option("FILE", calibFile, "calibration file")->required();
    flash->add_option("--sensor", calibSensor, "master or slave")
        ->required()
        ->check(CLI::IsMember({"master", "slave"}));

    // Drops the program's name, and copes with an empty args by dropping nothing.
    std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    std::reverse(rest.begin(), rest.end());  // CLI11 takes the vector back to front
    try {
        app.parse(rest);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too, with the exit code for success, so
        // they must be told apart from real errors.
        const bool help = e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success);
        // No command recognised: name the word that stood in its place.
        if (dynamic_cast<const CLI::RequiredError*>(&e) && app.get_subcommands().empty()) {
            err << "kvex: " << NoCommandText(app.remaining()) << "\n"
                << "Run with --help for more information.\n";
            return kExitUsage;
        }
        if (help) return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
        err << "kvex: " << e.what() << "\nRun with --help for more information.\n";
        return kExitUsage;
    }

    // Declared before the session, so it is destroyed after it: the provider is still installed
    // while the session is taken down.
    ProviderScope scope(given);
    Session session(g, *scope.provider, err);
    int code = kExitUsage;
    try {
        if (*ports) code = CmdPorts(g, out);
        if (*identify) code = CmdIdentify(session, identifyFormat, out);
        if (*getCmd) code = CmdGet(session, get, out);
        if (*sendCmd) code = CmdSend(session, send, out);
        if (*recordCmd) code = CmdRecord(session, record, out);
        if (*video) code = CmdVideo(session, videoFormat, out);
        if (*teach) code = CmdTeach(session, out);
        if (*reset) code = CmdReset(session, out);
        if (*baud) code = CmdBaud(session, ParseBaud(baudRate), out);
        if (*flash) code = CmdFlashCalib(session, calibFile, calibSensor, out);
    } catch (const OutputClosed&) {
        return kExitOk;  // the reader has what it wanted (`kvex record | head`)
    } catch (const KvexFailure& f) {
        err << "kvex: " << f.what() << '\n';
        return f.code;
    }
    // What is still buffered goes now; a reader that has gone ends the run quietly too.
    out.flush();
    // A failed write only replaces success; a command's own failure code is kept. If the reader
    // has not gone, the lost output is reported as a file error.
    if (!out && code == kExitOk) {
        if (OutputReaderGone()) return kExitOk;
        err << "kvex: standard output: write failed\n";
        return kExitFile;
    }
    return code;
}

}  // namespace kvex
