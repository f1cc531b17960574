// record: measured values, one line per sample, flushed as it comes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/kvex.h"
#include "core/records.h"
#include "files/recorder_file.h"
#include "link/command.h"
#include "link/evaluation.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "measure/thresholds.h"
#include "measure/units.h"
#include "platform/platform_loop.h"
#include "platform/platform_system.h"
#include "publish/payloads.h"
#if KVEX_WITH_MQTT
#include "publish/plant_publisher.h"
#endif
#include "report/report_sources.h"

namespace kvex {

namespace {

// How often the housing potentiometer is read again while it sets the window.
constexpr double kPotiInterval = 1.0;

const char* ModeName(uint16_t mode) {
    static const char* const kNames[] = {"SLAVE", "MASTER", "WIDTH", "CENTER", "DIFF"};
    return mode < 5 ? kNames[mode] : "UNKNOWN";
}

std::string Mm(int32_t um) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", UmToMm(um));
    return buf;
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s);
    return buf;
}

// A sample as it was taken, numbered, with the window it was judged against.
struct RecordedSample {
    long n = 0;
    double t = 0;
    int64_t utcMs = 0;  // the wall clock as the reply came in
    ThresholdResult r;
    Sample taken;

    int32_t value() const { return taken.umValue; }
    int32_t master() const { return taken.master.um; }
    int32_t slave() const { return taken.slave.um; }
};

// One sample in the chosen text form, line end included.
std::string SampleLine(const std::string& format, const RecordedSample& s, uint16_t mode) {
    const ThresholdResult& r = s.r;
    const bool in = !IsOutOfTolerance(s.value(), r.umupTHD, r.umloTHD);
    if (format == "dat") return RecorderDataLine(s.taken);
    std::ostringstream line;
    if (format == "jsonl") {
        line << "{\"sample\":" << s.n << ",\"time_s\":" << Seconds(s.t) << ",\"eval_mode\":\""
             << ModeName(mode) << "\",\"value_mm\":" << Mm(s.value())
             << ",\"master_mm\":" << Mm(s.master()) << ",\"slave_mm\":" << Mm(s.slave())
             << ",\"setpoint_mm\":" << Mm(r.umTeach) << ",\"upper_mm\":" << Mm(r.umupTHD)
             << ",\"lower_mm\":" << Mm(r.umloTHD) << ",\"in_tolerance\":" << (in ? "true" : "false")
             << ",\"time_utc\":\"" << IsoTimeUtc(s.utcMs) << "\"}\n";
    } else {
        line << s.n << ',' << Seconds(s.t) << ',' << ModeName(mode) << ',' << Mm(s.value()) << ','
             << Mm(s.master()) << ',' << Mm(s.slave()) << ',' << Mm(r.umTeach) << ','
             << Mm(r.umupTHD) << ',' << Mm(r.umloTHD) << ',' << (in ? 1 : 0) << ','
             << IsoTimeUtc(s.utcMs) << '\n';
    }
    return line.str();
}

const char kCsvHeader[] =
    "sample,time_s,eval_mode,value_mm,master_mm,slave_mm,setpoint_mm,upper_mm,lower_mm,"
    "in_tolerance,time_utc\n";

// How long the end of a recording waits for the broker to take what is still queued.
constexpr double kMqttDrainSeconds = 3.0;

#if KVEX_WITH_MQTT
// The plant publisher for `record --mqtt`: an observer of the session's link while the
// recording runs; at the end it hands the broker what is queued (briefly) and goes.
class RecordPublisher {
public:
    RecordPublisher(Session& session, bool wanted) : session_(session) {
        if (!wanted) return;
        PlantPublisher::Options options;
        options.station = "kvex";
        options.version = "V" KVEX_VERSION;  // as the station names its own
        options.logToStderr = false;         // the changes are said below, once each
        publisher_ = OpenPlantPublisher(session.settingsPath(), session.port(), options);
        if (!publisher_)
            throw KvexFailure(kExitUsage, "--mqtt: the settings file " + session.settingsPath() +
                                              " does not enable [MQTT] (Enabled = 1)");
        std::ostream& err = session.err();
        publisher_->SetStateListener(
            [&err](const std::string& text) { err << "kvex: " << text << '\n'; });
        session.AddObserver(publisher_.get());
    }
    ~RecordPublisher() {
        if (!publisher_) return;
        session_.RemoveObserver(publisher_.get());
        publisher_->Drain(kMqttDrainSeconds);
        publisher_->Stop();
        publisher_->DeliverState();
        // Every message that never reached the broker, queued or taken by the client
        // library, said once.
        if (const uint64_t lost = publisher_->Unpublished())
            session_.err() << "kvex: MQTT: " << lost << " messages not published\n";
    }
    RecordPublisher(const RecordPublisher&) = delete;
    RecordPublisher& operator=(const RecordPublisher&) = delete;

private:
    Session& session_;
    std::unique_ptr<PlantPublisher> publisher_;
};
#else
// A build without an MQTT client (none is packaged for its system) says so.
class RecordPublisher {
public:
    RecordPublisher(Session&, bool wanted) {
        if (wanted) throw KvexFailure(kExitUsage, "--mqtt: this kvex is built without MQTT");
    }
};
#endif

// Waits until `until`, ending early on a stop request.
void PauseUntil(double until) {
    for (double left = until - Timer(); left > 0 && !KvexStopRequested(); left = until - Timer())
        Delay(std::min(left, 0.05));
}

// Only the raw reply carries the housing potentiometer, which sets the tolerance window
// in the hardware modes that take it from there; without it the window would be empty.
Outcome ReadPotentiometer() {
    CopyVarsToPP(0);
    return RefreshRawValues(pp);
}

// The report of a recording, written at its end: the line is asked again (firmware text,
// EEPROM) only when it still answers.
void WriteRecordReport(Session& session, const RecordOptions& options,
                       const std::vector<ReportSample>& samples, const ThresholdResult& window,
                       bool lineAnswers) {
    ReportInputs in;
    in.program = std::string("K-VEX-ZR-MS-Scope kvex ") + KVEX_VERSION;
    in.source = "kvex record";
    if (lineAnswers && FirmwareText().empty()) ReadFirmware(session.port());
    TakeStationState(&in, session.settingsPath(), session.port());
    in.samples = samples;
    in.setpoint = window.umTeach;
    in.upperThd = window.umupTHD;
    in.lowerThd = window.umloTHD;
    TakeParameterSets(&in, lineAnswers, "the sensors stopped answering during the recording");
    if (!options.output.empty())
        TakeRecording(&in, options.output);
    else
        in.recordingNote = "The samples went to standard output: there is no file to check.";
    std::string problem;
    if (WriteReport(in, options.report, &problem) != 1)
        throw KvexFailure(kExitFile, options.report + ": report not written - " + problem);
}

}  // namespace

int CmdRecord(Session& session, const RecordOptions& options, std::ostream& out) {
    session.Open();
    // Joins before the identification, so that identity and parameter sets go out too.
    RecordPublisher publisher(session, options.mqtt);
    session.Identify();
    session.ReadCalibration();
    session.ReadSets(1);
    const uint16_t mode = parameter.PARA0.EvalMode;
    SelectModeRanges(mode);

    const bool toFile = !options.output.empty();
    const bool dat = options.format == "dat";
    const std::string where = toFile ? options.output : "output";
    // A file takes each line whole or not at all; as in the station's recorder a line
    // that does not fit is counted and the recording goes on. Standard output is a
    // stream that ends the recording when it fails.
    RecorderLineFile file;
    if (toFile) {
        if (const int error = file.Open(options.output))
            throw KvexFailure(kExitFile, where + ": Data-Recorder error - file write failed! (" +
                                             std::strerror(error) + ")");
    }
    auto emit = [&](const std::string& text) {
        if (toFile) {
            // A lost line is counted, not an end; the first one is said at once, as a
            // long recording may run for hours before its end reports the count.
            if (file.Append(text) == 0 && file.log().linesNotWritten == 1)
                session.err() << "kvex: " << where << ": " << file.log().firstReason
                              << ": lines not written are counted, the recording goes on\n";
            return true;
        }
        out << text << std::flush;
        return static_cast<bool>(out);
    };
    // "3 lines not written: No space left on device", or nothing.
    auto lostText = [&] {
        const RecorderWriteLog& log = file.log();
        return log.linesNotWritten == 0 ? std::string() : log.CountText() + ": " + log.firstReason;
    };

    // The header: the recorder's, with the count asked for (0 when open-ended).
    const uint16_t headerSamples = static_cast<uint16_t>(std::min<long>(options.samples, 65535));
    bool headerOk = true;
    if (dat) {
        for (const std::string& line :
             RecorderHeaderLines(0, false, options.interval, headerSamples))
            headerOk = emit(line) && headerOk;
    } else if (options.format == "csv") {
        headerOk = emit(kCsvHeader);
    }
    const std::string writeFailed = where + ": Data-Recorder error - file write failed!";
    if (!headerOk) ThrowWriteFailed(toFile, writeFailed);

    const bool windowFromPoti = !TolerancesFromParameters(parameter.PARA0.HardwareMode);
    const bool report = !options.report.empty();
    std::vector<ReportSample> reportSamples;
    ThresholdResult window = ComputeThresholds(CurrentThresholdInput(mode));
    const double start = Timer();
    double due = start;
    double potiDue = start;
    long count = 0;
    // A sample's line is made and goes out once the next request is on its way, so that
    // neither lengthens the line's cycle; before any pause, exchange or end it goes at once.
    RecordedSample pending;
    bool isPending = false;
    auto writePending = [&] {
        const bool ok = !isPending || emit(SampleLine(options.format, pending, mode));
        isPending = false;
        if (!ok) ThrowWriteFailed(toFile, writeFailed);
    };
    // The link has told its observers of a time-out (a publisher raises its link-lost
    // alarm); here the recording ends.
    auto noReply = [&](const Outcome& outcome) {
        writePending();
        file.Close();
        const std::string lost = lostText();
        if (report) {
            // The line's failure is what the exit code tells; a report that could not be
            // written as well is said beside it.
            try {
                WriteRecordReport(session, options, reportSamples, window, false);
            } catch (const KvexFailure& f) {
                session.err() << "kvex: " << f.what() << '\n';
            }
        }
        return KvexFailure(kExitNoReply, session.device() + ": " + outcome.text + " after " +
                                             std::to_string(count) + " samples (" +
                                             (lost.empty() ? "all of them written" : lost) + ")");
    };
    while (!KvexStopRequested()) {
        if (options.samples > 0 && count >= options.samples) break;
        if (options.duration > 0 && Timer() - start >= options.duration) break;
        if (options.interval > 0) {
            writePending();
            PauseUntil(due);
            if (KvexStopRequested()) break;
            due += options.interval;
        }
        if (windowFromPoti && Timer() >= potiDue) {
            writePending();
            const Outcome poti = ReadPotentiometer();
            if (!poti.ok()) throw noReply(poti);
            potiDue = Timer() + kPotiInterval;
        }
        CopyVarsToPP(0);
        SendRecorderRequest(pp);
        writePending();
        Sample taken;
        const Outcome replied = AwaitRecorderValues(&taken);
        if (!replied.ok()) throw noReply(replied);
        ThresholdInput in = CurrentThresholdInput(mode);
        in.poti = taken.poti;
        const ThresholdResult r = ComputeThresholds(in);
        ++count;
        pending = {count, Timer() - start, NowMsUtc(), r, taken};
        if (report) {
            window = r;
            reportSamples.push_back({Timer(), WallClock(), taken.umValue, r.umupTHD, r.umloTHD});
        }
        isPending = true;
    }
    writePending();
    if (KvexStopRequested()) session.err() << "kvex: stopped after " << count << " samples\n";
    file.Close();
    const std::string lost = lostText();
    if (report) WriteRecordReport(session, options, reportSamples, window, true);
    if (!lost.empty()) {
        session.err() << "kvex: " << where << ": " << lost << " (" << count << " samples taken)\n";
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace kvex
