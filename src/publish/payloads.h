// The JSON payloads the publisher sends. Pure: every value comes in as an argument.
// Each payload carries "schema" so that readers can tell a later layout apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records.h"
#include "link/link_counters.h"
#include "link/link_events.h"

namespace kvex {

constexpr int kPayloadSchema = 1;

// UTC ISO-8601 with milliseconds, "2026-12-15T23:41:07.250Z".
std::string IsoTimeUtc(int64_t msSinceEpoch);
int64_t NowMsUtc();

// "SLAVE", "MASTER", "WIDTH", "CENTER", "DIFF", or the number for anything else.
std::string EvalModeName(uint16_t mode);

// One evaluated sample as the station had it.
struct SampleValues {
    int64_t timeMs = 0;
    uint64_t sequence = 0;  // counts every sample the station took, published or not
    uint16_t evalMode = 1;
    int32_t umValue = 0;
    int32_t umSetpoint = 0;
    int32_t umLower = 0;
    int32_t umUpper = 0;
    int32_t umMaster = 0;
    int32_t umSlave = 0;
    bool inTolerance = true;
    // Where the reference (umSetpoint) and the thresholds come from, named as the faces
    // name them: SETPOINT, TEACH M, TEACH S or ZERO; TOL or POTI.
    std::string referenceSource = "SETPOINT";
    std::string thresholdSource = "TOL";
};
std::string MeasurementJson(const SampleValues& s);

enum class AlarmKind { OutOfTolerance, BackInTolerance, LinkLost };
std::string AlarmJson(AlarmKind kind, const SampleValues& s);

struct IdentityValues {
    std::string station;  // program name
    std::string version;
    std::string host;  // the machine's host name
    int port = 0;
    long baud = 0;
    std::string masterModel, slaveModel;  // empty when the pair did not say
    uint16_t masterHardware = 0, slaveHardware = 0;
    int16_t ccdType = 0;
    uint16_t pcbType = 0, firmware = 0, virtualPixels = 0;
};
std::string IdentityJson(const IdentityValues& id);
// The pair's part of the identity payload (models, hardware codes, line, firmware) from
// an identification; the caller adds who reports it and where (station to baud).
IdentityValues IdentityValuesOf(const Identity& identity);

// The three sets under the parameter file's section and key names, in its order; the
// one key set of the parameter sets in JSON (`kvex get --format json` too).
std::string ParamsJson(const ParameterRecord& record);

struct LinkHealth {
    int64_t timeMs = 0;
    double intervalSeconds = 0;
    uint64_t samples = 0;  // since start
    double samplesPerSecond = 0;
    uint64_t measurementTimeouts = 0;
    uint64_t videoTimeouts = 0;
    uint64_t published = 0;
    uint64_t unpublished = 0;  // dropped while the broker was away or the queue full
    // The link's own figures; without them (no report of the link yet) they go out as null.
    std::optional<LinkCounters> counters;
};
std::string LinkJson(const LinkHealth& h);

}  // namespace kvex
