/*
 * Builds the JSON texts that get published, each from a plain struct of values. Lengths in
 * micrometres go out as millimetres and times as UTC text. No function keeps state, so they can be
 * called in any order; only NowMsUtc looks outside its arguments, at the system clock. The json
 * type sorts its keys by name, so the order written in the initialisers does not show in the
 * output. Its dump() throws on a string that is not valid UTF-8, so callers must pass UTF-8.
 */
#include "publish/payloads.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "files/parameter_file.h"
#include "link/identification.h"
#include "platform/platform_system.h"

namespace kvex {

using nlohmann::json;

namespace {

// The division is done in double to keep the fraction: 12345 gives 12.345.
double Mm(int32_t um) { return static_cast<double>(um) / 1000.0; }

}  // namespace

std::string IsoTimeUtc(int64_t ms) {
    // Rounds down for times before 1970 too, so that the milliseconds stay within 0 to 999: -1
    // gives second -1 and 999 ms, where plain division would give second 0 and -1 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    const int millis = static_cast<int>(ms - static_cast<int64_t>(seconds) * 1000);
    std::tm utc{};
    UtcTime(seconds, &utc);
    // The usual text has 24 characters, but seven ints of up to 11 characters with 7 separators
    // and the terminator can need 85.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

int64_t NowMsUtc() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string EvalModeName(uint16_t mode) {
    static const char* const kNames[] = {"SLAVE", "MASTER", "WIDTH", "CENTER", "DIFF"};
    // The position in the table is the mode's code, so 2 gives "WIDTH" and 5 gives "5". The bound
    // must grow together with the table.
    return mode < 5 ? kNames[mode] : std::to_string(mode);
}

std::string MeasurementJson(const SampleValues& s) {
    const json j = {{"schema", kPayloadSchema},
                    {"time", IsoTimeUtc(s.timeMs)},
                    {"seq", s.sequence},
                    {"value_mm", Mm(s.umValue)},
                    {"eval_mode", EvalModeName(s.evalMode)},
                    {"setpoint_mm", Mm(s.umSetpoint)},
                    {"lower_mm", Mm(s.umLower)},
                    {"upper_mm", Mm(s.umUpper)},
                    {"reference_source", s.referenceSource},
                    {"threshold_source", s.thresholdSource},
                    {"in_tolerance", s.inTolerance},
                    {"master_mm", Mm(s.umMaster)},
                    {"slave_mm", Mm(s.umSlave)}};
    return j.dump();
}

// The two tolerance events share one layout and carry the sample that caused the change. For a
// lost link only the time is taken from `s`, since there is no sample to report.
std::string AlarmJson(AlarmKind kind, const SampleValues& s) {
    json j = {{"schema", kPayloadSchema}, {"time", IsoTimeUtc(s.timeMs)}};
    switch (kind) {
        case AlarmKind::OutOfTolerance:
        case AlarmKind::BackInTolerance:
            j["event"] = kind == AlarmKind::OutOfTolerance ? "out of tolerance" : "in tolerance";
            j["in_tolerance"] = kind == AlarmKind::BackInTolerance;
            j["seq"] = s.sequence;
            j["value_mm"] = Mm(s.umValue);
            j["eval_mode"] = EvalModeName(s.evalMode);
            j["lower_mm"] = Mm(s.umLower);
            j["upper_mm"] = Mm(s.umUpper);
            break;
        case AlarmKind::LinkLost:
            j["event"] = "link lost";
            break;
    }
    return j.dump();
}

std::string IdentityJson(const IdentityValues& id) {
    // A model without a name goes out as null rather than as an empty string; its hardware code is
    // sent in both cases.
    auto sensor = [](const std::string& model, uint16_t hardware) {
        return json{{"model", model.empty() ? json(nullptr) : json(model)}, {"hardware", hardware}};
    };
    const json j = {{"schema", kPayloadSchema},
                    {"station", id.station},
                    {"version", id.version},
                    {"host", id.host},
                    {"port", id.port},
                    {"baud", id.baud},
                    {"ccd_type", id.ccdType},
                    {"pcb_type", id.pcbType},
                    {"firmware", id.firmware},
                    {"virtual_pixels", id.virtualPixels},
                    {"master", sensor(id.masterModel, id.masterHardware)},
                    {"slave", sensor(id.slaveModel, id.slaveHardware)}};
    return j.dump();
}

// The model fields of the identification are numeric codes. They go out unchanged as the hardware
// codes, and together with the CCD type they also select the model names. Station, version, host,
// port and baud keep their defaults here.
IdentityValues IdentityValuesOf(const Identity& identity) {
    IdentityValues id;
    id.masterModel = SensorModelName(identity.masterModel, identity.ccdType);
    id.slaveModel = SensorModelName(identity.slaveModel, identity.ccdType);
    id.masterHardware = identity.masterModel;
    id.slaveHardware = identity.slaveModel;
    id.ccdType = identity.ccdType;
    id.pcbType = identity.pcbType;
    id.firmware = identity.firmware;
    id.virtualPixels = identity.virtualPixels;
    return id;
}

std::string ParamsJson(const ParameterRecord& record) {
    // The parameter file's own keys in its order; `kvex get --format json` prints this too.
    nlohmann::ordered_json j = {{"schema", kPayloadSchema}};
    // Indexing creates a section's object on its first field, so sections appear in the order in
    // which they are first met and keys in the order they are added.
    for (const ParameterField& f : ParameterFields(record)) j[f.section][f.key] = f.value;
    return j.dump();
}

std::string LinkJson(const LinkHealth& h) {
    // These figures are the publisher's own and go out whether or not the link has reported yet.
    json j = {{"schema", kPayloadSchema},
              {"time", IsoTimeUtc(h.timeMs)},
              {"interval_s", h.intervalSeconds},
              {"samples", h.samples},
              {"samples_per_s", h.samplesPerSecond},
              {"measurement_timeouts", h.measurementTimeouts},
              {"video_timeouts", h.videoTimeouts},
              {"published", h.published},
              {"unpublished", h.unpublished}};
    // The keys named here are sent as null, so that a reader can tell an unknown figure from a
    // real zero.
    if (!h.counters) {
        for (const char* key : {"frames_sent", "frames_received", "timeouts", "bad_frames",
                                "resyncs", "line_samples_per_s"})
            j[key] = nullptr;
        j["latency_ms"] = {{"median", nullptr}, {"p99", nullptr}, {"max", nullptr}};
        return j.dump();
    }
    // Counts over the session (they only grow, until the operator resets them); latency
    // over the last minute, which is what the line is like now.
    const LinkFigures& s = h.counters->session;
    const LinkFigures& m = h.counters->lastMinute;
    j["frames_sent"] = s.framesSent;
    j["frames_received"] = s.framesReceived;
    j["timeouts"] = s.timeouts;
    j["bad_frames"] = s.badTotal();
    j["bad_frames_by_kind"] = {{"short", s.bad(BadFrame::Short)},
                               {"long", s.bad(BadFrame::Long)},
                               {"wrong_command", s.bad(BadFrame::WrongCommand)},
                               {"garbled", s.bad(BadFrame::Garbled)}};
    j["resyncs"] = s.resyncs;
    j["latency_ms"] = {{"median", m.latencyMedian}, {"p99", m.latency99}, {"max", m.latencyMax}};
    j["line_samples_per_s"] = h.counters->lineSamplesPerSecond;
    return j.dump();
}

}  // namespace kvex
