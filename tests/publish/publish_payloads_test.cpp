// The JSON payloads: field names, units and the time stamp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "publish/payloads.h"

using namespace kvex;

using nlohmann::json;

namespace {

// Each test fills a record by hand, passes it to a payload builder and, where the result is JSON,
// parses the text back and checks its fields; the tests share no state. Lengths go in as whole
// micrometres and times as milliseconds since 1970, and come out as millimetres and ISO text. The
// inputs are mostly distinct numbers, so a value written under the wrong key shows up. Key names
// are spelled out here, so renaming one in a builder fails the matching test.
TEST(Payloads, TimeStampIsUtcIsoWithMilliseconds) {
    // The last case needs rounding down, not toward zero: -1 ms is second -1 plus 999 ms, hence
    // 23:59:59.999 of the day before. 951782400 s is day 11016 exactly, the leap day of 2000, and
    // its 999 ms must not carry into the next second.
    const struct {
        int64_t ms;
        const char* text;
    } kCases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1765842067250, "2025-12-15T23:41:07.250Z"},
        {951782400999, "2000-02-29T00:00:00.999Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : kCases) EXPECT_EQ(IsoTimeUtc(c.ms), c.text) << c.ms;
}

// Micrometres are divided by 1000 with sign and fraction kept: 50123 gives 50.123 and -1250 gives
// -1.25. The inputs also fit together as a width, since -1250 + 51373 = 50123.
TEST(Payloads, MeasurementCarriesValuesInMillimetres) {
    SampleValues s;
    s.timeMs = 1765842067250;
    s.sequence = 17;
    s.evalMode = 2;
    s.umValue = 50123;
    s.umSetpoint = 50000;
    s.umLower = 49700;
    s.umUpper = 50200;
    s.umMaster = -1250;
    s.umSlave = 51373;
    s.inTolerance = true;
    s.referenceSource = "TEACH M";
    s.thresholdSource = "POTI";
    // Parsing throws on malformed text, so this line also checks that the builder writes valid
    // JSON.
    const json m = json::parse(MeasurementJson(s));
    EXPECT_EQ(m["schema"], 1);
    EXPECT_EQ(m["time"], "2025-12-15T23:41:07.250Z");
    EXPECT_EQ(m["seq"], 17);
    EXPECT_DOUBLE_EQ(m["value_mm"], 50.123);
    EXPECT_EQ(m["eval_mode"], "WIDTH");
    EXPECT_DOUBLE_EQ(m["setpoint_mm"], 50.0);
    EXPECT_DOUBLE_EQ(m["lower_mm"], 49.7);
    EXPECT_DOUBLE_EQ(m["upper_mm"], 50.2);
    EXPECT_EQ(m["reference_source"], "TEACH M");
    EXPECT_EQ(m["threshold_source"], "POTI");
    EXPECT_EQ(m["in_tolerance"], true);
    EXPECT_DOUBLE_EQ(m["master_mm"], -1.25);
    EXPECT_DOUBLE_EQ(m["slave_mm"], 51.373);
}

TEST(Payloads, EvalModesByName) {
    const char* const kNames[] = {"SLAVE", "MASTER", "WIDTH", "CENTER", "DIFF", "5"};
    // Mode 5 has no name and comes out as its decimal number. The loop bound must match the six
    // entries of the table.
    for (uint16_t mode = 0; mode < 6; ++mode) EXPECT_EQ(EvalModeName(mode), kNames[mode]);
}

TEST(Payloads, ParamsUseTheParameterFileNames) {
    ParameterRecord r;
    r.PARA0.EvalMode = 3;
    r.PARA0.umUpperTolerance = 250;
    // The two sets get different baud rate values, 4 and 2, so reading one set's word for the
    // other would be noticed.
    r.PARA1.RS232Baudrate = 4;
    r.PARA2.RS232Baudrate = 2;
    r.PARA2.umTeachValue = 61000;
    const json p = json::parse(ParamsJson(r));
    EXPECT_EQ(p["schema"], 1);
    EXPECT_EQ(p["PARA0"]["Eval-Mode"], 3);
    EXPECT_EQ(p["PARA0"]["um-Upper-Tolerance"], 250);
    EXPECT_EQ(p["PARA1"]["RS-232-Baudrate"], 4);
    EXPECT_EQ(p["PARA2"]["Para9"], 2);  // the slave's name for the same word
    EXPECT_EQ(p["PARA2"]["um-Teach-Value"], 61000);
    // These sizes pin the number of keys, so a parameter added to or dropped from either set must
    // be changed here too.
    EXPECT_EQ(p["PARA0"].size(), 12u);
    EXPECT_EQ(p["PARA1"].size(), 14u);
}

TEST(Payloads, LinkHealthIsNullUntilTheLinkHasReported) {
    LinkHealth h;
    h.samples = 500;
    h.samplesPerSecond = 99.5;
    h.unpublished = 12;
    const json l = json::parse(LinkJson(h));
    EXPECT_EQ(l["samples"], 500);
    EXPECT_DOUBLE_EQ(l["samples_per_s"], 99.5);
    EXPECT_EQ(l["unpublished"], 12);
    // The counters were never set, so these fields are null and not 0, which would read as a link
    // without errors. The parsed object is const and indexing it adds no key, so the builder has
    // to write each key even without a value.
    EXPECT_TRUE(l["frames_sent"].is_null());
    EXPECT_TRUE(l["bad_frames"].is_null());
    EXPECT_TRUE(l["latency_ms"]["p99"].is_null());
}

TEST(Payloads, LinkHealthCarriesSessionCountsAndTheLastMinutesLatency) {
    LinkCounters c;
    c.session.framesSent = 1200;
    c.session.framesReceived = 1190;
    c.session.timeouts = 4;
    // The total is the sum over the kinds: 2 + 1 + 5 + 7 = 15. Four different counts also reveal
    // two kinds being swapped.
    c.session.badFrames[static_cast<int>(BadFrame::Short)] = 2;
    c.session.badFrames[static_cast<int>(BadFrame::Long)] = 1;
    c.session.badFrames[static_cast<int>(BadFrame::WrongCommand)] = 5;
    c.session.badFrames[static_cast<int>(BadFrame::Garbled)] = 7;
    c.session.resyncs = 3;
    c.session.latencyMedian = 99;  // the session's: not what goes out
    c.lastMinute.latencyMedian = 20.5;
    c.lastMinute.latency99 = 24.25;
    c.lastMinute.latencyMax = 31;
    c.lastMinute.framesSent = 600;  // the minute's counts: not what goes out
    c.lineSamplesPerSecond = 160;
    LinkHealth h;
    h.counters = c;
    const json l = json::parse(LinkJson(h));
    EXPECT_EQ(l["frames_sent"], 1200);
    EXPECT_EQ(l["frames_received"], 1190);
    EXPECT_EQ(l["timeouts"], 4);
    EXPECT_EQ(l["bad_frames"], 15);
    // The whole object is compared, so a further kind in the payload fails here until it is
    // listed.
    EXPECT_EQ(l["bad_frames_by_kind"],
              json({{"short", 2}, {"long", 1}, {"wrong_command", 5}, {"garbled", 7}}));
    EXPECT_EQ(l["resyncs"], 3);
    EXPECT_EQ(l["latency_ms"], json({{"median", 20.5}, {"p99", 24.25}, {"max", 31.0}}));
    EXPECT_DOUBLE_EQ(l["line_samples_per_s"], 160);
}

// The alarm gets a default sample because the builder takes one for every kind; its value must not
// go out as if it had been measured.
TEST(Payloads, LinkLostAlarmHasNoValues) {
    const json a = json::parse(AlarmJson(AlarmKind::LinkLost, SampleValues()));
    EXPECT_EQ(a["event"], "link lost");
    EXPECT_FALSE(a.contains("value_mm"));
}

}  // namespace

// The identity payload names the models from the codes the pair reported, never from
// the texts the faces show; a code that names no model of the line has no model.
TEST(Payloads, IdentityNamesModelsByTheirCodes) {
    struct Case {
        int16_t ccdType;
        uint16_t master, slave;
        const char* masterModel;
        const char* slaveModel;
    } const cases[] = {
        {1, 2, 9, "TYPE-B", "TYPE-I"},
        {4, 10, 3, "TYPE-J", nullptr},  // TYPE-C is a model of the other line
        {1, 10, 999, nullptr, nullptr},
        {0, 2, 2, nullptr, nullptr},  // a line the station does not know
    };
    for (const Case& c : cases) {
        Identity identity;
        identity.ccdType = c.ccdType;
        identity.masterModel = c.master;
        identity.slaveModel = c.slave;
        identity.firmware = 0x0203;
        identity.virtualPixels = 4096;
        identity.infoLines[2] = "MASTER: something else";  // not read
        const auto j = nlohmann::json::parse(IdentityJson(IdentityValuesOf(identity)));
        if (c.masterModel)
            EXPECT_EQ(j["master"]["model"], c.masterModel) << c.master;
        else
            EXPECT_TRUE(j["master"]["model"].is_null()) << c.master;
        if (c.slaveModel)
            EXPECT_EQ(j["slave"]["model"], c.slaveModel) << c.slave;
        else
            EXPECT_TRUE(j["slave"]["model"].is_null()) << c.slave;
        // The raw codes go out even when the model is null, so a receiver can still tell which
        // unknown unit reported.
        EXPECT_EQ(j["master"]["hardware"], c.master);
        EXPECT_EQ(j["slave"]["hardware"], c.slave);
        EXPECT_EQ(j["ccd_type"], c.ccdType);
        EXPECT_EQ(j["firmware"], 0x0203);
        EXPECT_EQ(j["virtual_pixels"], 4096);
    }
}
