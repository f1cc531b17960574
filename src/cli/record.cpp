// record: measured values, one line per sample, flushed as it comes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/kvex.h"
#include "core/records.h"
#include "display/thresholds.h"
#include "display/units.h"
#include "files/ini.h"
#include "files/recorder_file.h"
#include "link/command.h"
#include "link/frame.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "platform/platform_loop.h"
#include "publish/plant_publisher.h"

namespace kvex {

namespace {

// The recorder's request: values and pixels at once.
constexpr uint16_t kRecordRequest = Code(Command::RecorderValues);
constexpr uint16_t kRawRequest = Code(Command::RawMeasurement);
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

// A sample as it was taken: the measured values are the next reply's to overwrite.
struct Sample {
    long n = 0;
    double t = 0;
    ThresholdResult r;
    int32_t values[8] = {};  // as the recorder's data line has them

    void Take(long number, double time, const ThresholdResult& thresholds) {
        n = number;
        t = time;
        r = thresholds;
        const int32_t now[8] = {umValA, umValB, umValue, edcntA, edcntB, Aval, Bval, Mvalue};
        std::copy(now, now + 8, values);
    }
    int32_t value() const { return values[2]; }
    int32_t master() const { return values[0]; }
    int32_t slave() const { return values[1]; }
};

// One sample in the chosen text form, line end included.
std::string SampleLine(const std::string& format, const Sample& s, uint16_t mode) {
    const ThresholdResult& r = s.r;
    const bool in = !IsOutOfTolerance(s.value(), r.umupTHD, r.umloTHD);
    if (format == "dat") return RecorderDataLine(s.values);
    std::ostringstream line;
    if (format == "jsonl") {
        line << "{\"sample\":" << s.n << ",\"time_s\":" << Seconds(s.t) << ",\"eval_mode\":\""
             << ModeName(mode) << "\",\"value_mm\":" << Mm(s.value())
             << ",\"master_mm\":" << Mm(s.master()) << ",\"slave_mm\":" << Mm(s.slave())
             << ",\"setpoint_mm\":" << Mm(r.umTeach) << ",\"upper_mm\":" << Mm(r.umupTHD)
             << ",\"lower_mm\":" << Mm(r.umloTHD) << ",\"in_tolerance\":" << (in ? "true" : "false")
             << "}\n";
    } else {
        line << s.n << ',' << Seconds(s.t) << ',' << ModeName(mode) << ',' << Mm(s.value()) << ','
             << Mm(s.master()) << ',' << Mm(s.slave()) << ',' << Mm(r.umTeach) << ','
             << Mm(r.umupTHD) << ',' << Mm(r.umloTHD) << ',' << (in ? 1 : 0) << '\n';
    }
    return line.str();
}

const char kCsvHeader[] =
    "sample,time_s,eval_mode,value_mm,master_mm,slave_mm,setpoint_mm,upper_mm,lower_mm,"
    "in_tolerance\n";

// The recorder's header as its writer puts it into a file.
bool HeaderText(double interval, uint16_t samples, std::string* text) {
    std::string path = (std::filesystem::temp_directory_path() / "kvex-header-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return false;
    ::close(fd);
    const bool ok = WriteRecorderHeaderTo(path, 0, false, interval, samples) == 1 &&
                    ReadWholeFile(path, 4096, text);
    std::remove(path.c_str());
    return ok;
}

// How long the end of a recording waits for the broker to take what is still queued.
constexpr double kMqttDrainSeconds = 3.0;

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

// Waits until `until`, ending early on a stop request.
void PauseUntil(double until) {
    for (double left = until - Timer(); left > 0 && !KvexStopRequested(); left = until - Timer())
        Delay(std::min(left, 0.05));
}

// Only the raw reply carries the housing potentiometer, which sets the tolerance window
// in the hardware modes that take it from there; without it the window would be empty.
bool ReadPotentiometer() {
    CopyVarsToPP(0);
    if (!Transact(kRawRequest, 0, pp, kRawRequest)) return false;
    CopyPPtoRAWVars(kRawRequest);
    return true;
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
    std::ofstream file;
    // Everything but the recorder's own file goes through one stream.
    auto emit = [&](const std::string& text) {
        if (toFile && dat) return AppendRecorderSample(options.output) == 1;
        std::ostream& s = toFile ? static_cast<std::ostream&>(file) : out;
        s << text << std::flush;
        return static_cast<bool>(s);
    };

    // The header: the recorder's, with the count asked for (0 when open-ended).
    const uint16_t headerSamples = static_cast<uint16_t>(std::min<long>(options.samples, 65535));
    bool headerOk = true;
    if (dat) {
        if (toFile) {
            std::remove(options.output.c_str());  // the recorder appends
            headerOk = WriteRecorderHeaderTo(options.output, 0, false, options.interval,
                                             headerSamples) == 1;
        } else {
            std::string text;
            headerOk = HeaderText(options.interval, headerSamples, &text);
            headerOk = headerOk && emit(text);
        }
    } else {
        if (toFile) file.open(options.output, std::ios::binary | std::ios::trunc);
        headerOk = (!toFile || file.is_open()) && (options.format != "csv" || emit(kCsvHeader));
    }
    if (!headerOk)
        throw KvexFailure(kExitFile, (toFile ? options.output : "output") +
                                         ": Data-Recorder error - file write failed!");

    const bool windowFromPoti = !TolerancesFromParameters(parameter.PARA0.HardwareMode);
    const double start = Timer();
    double due = start;
    double potiDue = start;
    long count = 0;
    // A sample's line is made and goes out once the next request is on its way, so that
    // neither lengthens the line's cycle; before any pause, exchange or end it goes at once.
    Sample pending;
    bool isPending = false;
    auto writePending = [&] {
        const bool ok = !isPending || emit(SampleLine(options.format, pending, mode));
        isPending = false;
        if (!ok)
            throw KvexFailure(kExitFile, (toFile ? options.output : "output") +
                                             ": Data-Recorder error - file write failed!");
    };
    auto noReply = [&] {
        writePending();
        Events().MeasurementTimedOut();  // a publisher raises its link-lost alarm
        return KvexFailure(kExitNoReply, session.device() + ": " + szStatus + " after " +
                                             std::to_string(count) +
                                             " samples (all of them written)");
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
            if (!ReadPotentiometer()) throw noReply();
            potiDue = Timer() + kPotiInterval;
        }
        CopyVarsToPP(0);
        StartTransact(kRecordRequest, 0, pp);
        writePending();
        if (!FinishTransact(kRecordRequest)) throw noReply();
        TakeSampleReply(kRecordRequest);
        const ThresholdResult r = ComputeThresholds(CurrentThresholdInput(mode));
        ++count;
        pending.Take(count, Timer() - start, r);
        isPending = true;
        // The recorder's own writer takes the values as they stand: now, not later.
        if (toFile && dat) writePending();
    }
    writePending();
    if (KvexStopRequested()) session.err() << "kvex: stopped after " << count << " samples\n";
    return kExitOk;
}

}  // namespace kvex
