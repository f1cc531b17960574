// The sub-commands. Each opens the session itself (after checking its own input), writes
// data to `out` and returns an exit code or throws KvexFailure.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/session.h"

namespace kvex {

int CmdPorts(const GlobalOptions& options, std::ostream& out);
// format "text" (the identification lines and the firmware text) or "json".
int CmdIdentify(Session& session, const std::string& format, std::ostream& out);

struct GetOptions {
    std::string from = "ram";  // ram | eeprom
    std::string output;        // empty: standard output
    std::string format = "ini";
};
int CmdGet(Session& session, const GetOptions& options, std::ostream& out);

struct SendOptions {
    std::string file;
    std::string to = "ram";
    bool dryRun = false;
};
int CmdSend(Session& session, const SendOptions& options, std::ostream& out);

// The recorder file's header holds the count in 16 bits.
constexpr long kMaxRecordSamples = 65535;
constexpr double kMaxRecordSeconds = 365.0 * 24 * 3600;
constexpr double kMaxRecordInterval = 3600;

struct RecordOptions {
    long samples = 0;     // 0: no count limit
    double duration = 0;  // seconds; 0: no time limit
    double interval = 0;  // seconds between requests; 0: as fast as the line allows
    std::string format = "csv";
    std::string output;
    bool mqtt = false;   // publish through the settings file's [MQTT] broker as well
    std::string report;  // the measurement report as PDF at the end; empty: none
};
int CmdRecord(Session& session, const RecordOptions& options, std::ostream& out);

int CmdVideo(Session& session, const std::string& format, std::ostream& out);
int CmdTeach(Session& session, std::ostream& out);
int CmdReset(Session& session, std::ostream& out);
int CmdBaud(Session& session, int index, std::ostream& out);
int CmdFlashCalib(Session& session, const std::string& file, const std::string& sensor,
                  std::ostream& out);

}  // namespace kvex
