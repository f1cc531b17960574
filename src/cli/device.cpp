// identify, video, teach, reset, baud and flash-calib.

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/kvex.h"
#include "core/records.h"
#include "files/calibration_file.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "measure/units.h"
#include "platform/platform_loop.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"
#include "publish/payloads.h"

namespace kvex {

namespace {

// Works on its own copy, so the identity lines held by the session keep their padding. Only spaces
// are dropped, and a string of nothing but spaces comes back empty.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Compares member by member, so any padding bytes in the struct cannot make two equal sets look
// different. CmdFlashCalib uses it to hold the words read back against the words it sent.
bool SameCalib(const CalibSet& a, const CalibSet& b) {
    return a.hwInfo == b.hwInfo && a.calWord1 == b.calWord1 && a.calWord2 == b.calWord2 &&
           a.linLength == b.linLength && a.range == b.range && a.offset == b.offset;
}

}  // namespace

// All reads finish before the first write to `out`, so a run that fails on the line leaves
// standard output empty and reports through KvexFailure alone.
int CmdIdentify(Session& session, const std::string& format, std::ostream& out) {
    session.Open();
    session.Identify();
    session.ReadCalibration();
    Delay(0.05);
    const Outcome firmwareRead = ReadFirmware(session.port());
    // The outcome's text has two uses: the firmware text when the read succeeded, the reason when
    // it failed. It must not be taken as firmware before this check.
    if (!firmwareRead.ok())
        throw KvexFailure(kExitNoReply, session.device() + ": " + firmwareRead.text);
    const std::string firmware = TrimRight(firmwareRead.text);
    const Identity& identity = session.identity();
    if (format == "json") {
        // The publisher's identity payload, so that both name each field alike.
        IdentityValues id = IdentityValuesOf(identity);
        id.station = "kvex";
        id.version = KVEX_VERSION;
        id.port = session.port();
        id.baud = BaudRateOf(rs232baudrate);
        // The payload arrives as a finished string and is parsed again so that the two
        // command-line fields can be added to it. ordered_json keeps the publisher's field order;
        // a plain json object would sort the keys.
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(IdentityJson(id));
        j["device"] = session.device();
        j["firmware_text"] = firmware;
        out << j.dump(2) << '\n' << std::flush;
        return kExitOk;
    }
    for (const std::string& line : identity.infoLines) out << TrimRight(line) << '\n';
    out << firmware << '\n' << std::flush;
    return kExitOk;
}

int CmdVideo(Session& session, const std::string& format, std::ostream& out) {
    session.Open();
    session.Identify();
    stop_flag = 0;
    const Outcome cycle = ReadVideo(8);
    // Comes before the outcome is checked, so that a failed cycle also leaves the callback
    // installed when the exception goes out.
    InstallRxCallback();  // the cycle reads its blocks without it
    if (!cycle.ok())
        throw KvexFailure(kExitNoReply, session.device() + ": " + cycle.text + " (video cycle)");
    const VideoCycle& v = session.videoCycle();
    const int n = VideoCycle::kSamples;
    if (format == "json") {
        nlohmann::ordered_json j;
        j["adc_full_scale"] = v.fullScale;
        // The pixel, master and slave arrays are read over the same kSamples entries, so index i
        // in each belongs to the same sample, as in one CSV row below.
        j["pixel"] = std::vector<double>(v.pixel, v.pixel + n);
        j["master"] = std::vector<uint16_t>(v.master, v.master + n);
        j["slave"] = std::vector<uint16_t>(v.slave, v.slave + n);
        out << j.dump() << '\n';
    } else {
        out << "sample,pixel,master,slave\n";
        for (int i = 0; i < n; ++i)
            out << i << ',' << v.pixel[i] << ',' << v.master[i] << ',' << v.slave[i] << '\n';
    }
    out.flush();
    return kExitOk;
}

// The sets are read first because teaching sends set 0 back. The status text goes to standard
// error, which leaves the single setpoint_mm line as the whole of standard output for a script to
// read.
int CmdTeach(Session& session, std::ostream& out) {
    session.Open();
    session.ReadSets(1);  // teaching sends set 0 as it stands: the sensor's own
    const Outcome taught = TeachSetpoint();
    if (!taught.ok()) throw KvexFailure(kExitNoReply, session.device() + ": " + taught.text);
    session.err() << "kvex: " << taught.text << '\n';
    char mm[32];
    std::snprintf(mm, sizeof mm, "%.3f", StoredUmToMm(parameter.PARA0.umSetpoint));
    out << "setpoint_mm " << mm << '\n' << std::flush;
    return kExitOk;
}

// Nothing is written to `out`, hence the unnamed parameter; the confirmation goes to standard
// error.
int CmdReset(Session& session, std::ostream&) {
    session.Open();
    stop_flag = 1;  // no loop runs that would want its turn back
    const Outcome reset = ResetMaxMin();
    if (!reset.ok()) throw KvexFailure(kExitNoReply, session.device() + ": " + reset.text);
    session.err() << "kvex: " << reset.text << '\n';
    return kExitOk;
}

// Expects an index that ParseBaud has already accepted. Success needs two steps: the change
// itself, then a reply at the new rate.
int CmdBaud(Session& session, int index, std::ostream&) {
    session.Open();
    const int port = session.port();
    const Outcome changed = ChangeBaudRate(port, index);
    // Tested ahead of the general failure so that a silent sensor gives kExitNoReply; what is left
    // for the next test is reported as a port that cannot be opened.
    if (changed.kind == OutcomeKind::TimedOut)
        throw KvexFailure(kExitNoReply, session.device() + ": " + changed.text);
    if (!changed.ok())
        throw KvexFailure(kExitPort, "cannot open " + session.device() + ": " + changed.text);
    // The sensor switched: prove it answers at the new rate.
    const Outcome line = CheckLine(port);
    if (!line.ok())
        throw KvexFailure(kExitNoReply, session.device() + ": no reply at " +
                                            std::to_string(BaudRateOf(index)) +
                                            " baud: " + line.text);
    session.err() << "kvex: Baudrate-change OK! The sensor now runs at " << BaudRateOf(index)
                  << " baud (use --baud " << BaudRateOf(index) << ").\n";
    return kExitOk;
}

// The file is checked first, then the sensor's present calibration is read, the file is loaded
// over it, the words and the table are written, and the words are read back. The order matters:
// each step uses what the one before left in the shared calibdata and linArray tables.
int CmdFlashCalib(Session& session, const std::string& file, const std::string& sensor,
                  std::ostream& out) {
    const int master = sensor == "master" ? 1 : 0;
    const uint16_t sensorNo = master ? 1 : 2;
    {
        // A file the station would not take never opens the line.
        static uint16_t scratch[kLinTableSize];
        if (ReadCalibrationDataFromPath(file, scratch, sensorNo) != 1)
            throw KvexFailure(kExitFile, file + ": not a complete calibration file");
    }
    session.Open();
    session.Identify();
    session.ReadCalibration();  // the other sensor's set travels unchanged
    uint16_t* table = master ? linArrayA : linArrayB;
    // The first pass only filled scratch. This one loads the table that is to be sent, and it
    // follows ReadCalibration so that the sensor's old words do not replace those of the file.
    if (ReadCalibrationDataFromPath(file, table, sensorNo) != 1)
        throw KvexFailure(kExitFile, file + ": not a complete calibration file");
    // A copy, not a reference: the read-back below goes into calibdata again, and a reference
    // would then be compared with itself.
    const CalibSet written = master ? calibdata.master : calibdata.slave;

    const bool showProgress = IsTerminal(StdStream::Err);
    const unsigned blocks = kXFTableWords / kXFWordsPerFrame;
    unsigned done = 0;
    // Blocks are counted even when no progress is shown, because the closing message reports the
    // count. The carriage return redraws one terminal line, and a redirected standard error gets
    // none of it.
    session.onProgress = [&](int, unsigned) {
        ++done;
        if (showProgress)
            session.err() << "\rkvex: flash " << sensor << ' ' << done << '/' << blocks
                          << std::flush;
    };
    const Outcome calibWritten = WriteCalibrationSet(master);
    if (!calibWritten.ok())
        throw KvexFailure(kExitNoReply, session.device() + ": " + calibWritten.text);
    const Outcome tableWritten = WriteLinearisationTable(master);
    if (showProgress) session.err() << '\n';
    session.onProgress = nullptr;
    if (!tableWritten.ok())
        throw KvexFailure(kExitNoReply, session.device() + ": " + tableWritten.text);

    // Read the words back: only what the flash holds counts.
    Delay(0.1);
    // An empty page counts as a failure even if the read itself went well. The comparison covers
    // the calibration words; for the table, the outcome of its write decides.
    const CalibrationRead readBack = ReadCalibrationSet(master ? 1 : 2);
    if (!readBack.ok() || readBack.emptyPage ||
        !SameCalib(master ? calibdata.master : calibdata.slave, written))
        throw KvexFailure(kExitNoReply, session.device() + ": calibration words read back differ");
    out << sensor << " calibration written: " << done << " table blocks\n" << std::flush;
    return kExitOk;
}

}  // namespace kvex
