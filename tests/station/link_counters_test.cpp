// The line's health figures against the simulated pair's fault options: each fault kind
// raises its own counter, and by the right amount.
#include "link/link_counters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/records.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "link_alone.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

namespace {

using kvexsim::Fault;

class CountingEvents : public LinkEvents {
public:
    void LinkCountersChanged(const LinkCounters& c) override { reports.push_back(c); }
    std::vector<LinkCounters> reports;
};

class LinkCountersTest : public ::testing::Test {
protected:
    explicit LinkCountersTest(kvexsim::Options peer = kvexsim::Options()) : pair(peer) {}

    void SetUp() override {
        ConnectLinkAlone(hp, pair, &events);
        if (HasFatalFailure()) return;
        target = 1;
        ResetLinkCounters();
    }
    void TearDown() override { SetLinkEvents(nullptr); }

    // RUN's requests, one after the other, as the link alone makes them.
    void RunSamples(int n) {
        int code = 18;
        for (int i = 0; i < n; ++i) {
            code = NextMeasurementCode(code);
            ReadSample(code);
        }
    }

    // The fault table below, against this fixture's peer.
    void CheckFaultCases();

    kvexsim::SensorPair pair;
    HeadlessProvider hp;
    CountingEvents events;
};

struct FaultCase {
    const char* name;
    Fault kind;
    bool run;  // RUN samples (command 8 hit); otherwise GET (command 2 hit)
    long timeouts, shortFrames, longFrames, wrongCommand, garbled, received;
};

// One faulty reply among three GET exchanges or four RUN samples.
const FaultCase kFaultCases[] = {
    {"none", Fault::None, false, 0, 0, 0, 0, 0, 3},
    {"no reply", Fault::NoReply, false, 1, 0, 0, 0, 0, 2},
    {"late reply (a stray, not a bad frame)", Fault::LateReply, false, 1, 0, 0, 0, 0, 2},
    {"short frame", Fault::ShortFrame, false, 1, 1, 0, 0, 0, 2},
    {"long frame", Fault::LongFrame, false, 0, 0, 1, 0, 0, 3},
    {"wrong command", Fault::WrongCommand, false, 1, 0, 0, 1, 0, 2},
    {"garbled, index hit: not taken", Fault::Garbled, false, 1, 0, 0, 0, 1, 2},
    // Its command word is whole: the receive path takes it, so it is no bad frame.
    {"garbled measurement: taken", Fault::Garbled, true, 0, 0, 0, 0, 0, 4},
    // A torn measurement reply is asked for again at once.
    {"short measurement", Fault::ShortFrame, true, 0, 1, 0, 0, 0, 4},
    {"long measurement", Fault::LongFrame, true, 0, 0, 1, 0, 0, 4},
};

void LinkCountersTest::CheckFaultCases() {
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        pair.clearFaults();
        kvexsim::FaultSpec spec;
        spec.kind = c.kind;
        spec.command = c.run ? 8 : 2;
        spec.count = 1;
        if (c.kind != Fault::None) pair.injectFault(spec);
        ResetLinkCounters();
        if (c.run)
            RunSamples(4);
        else
            GetParameters();
        // The exchange after the last one flushes what a fault left on the line.
        FlushBoth(rs232port);
        const LinkFigures f = ReadLinkCounters().session;
        EXPECT_EQ(f.framesSent, (c.run ? 4 : 3) + (c.run && c.kind == Fault::ShortFrame));
        EXPECT_EQ(f.framesReceived, c.received);
        EXPECT_EQ(f.timeouts, c.timeouts);
        EXPECT_EQ(f.bad(BadFrame::Short), c.shortFrames);
        EXPECT_EQ(f.bad(BadFrame::Long), c.longFrames);
        EXPECT_EQ(f.bad(BadFrame::WrongCommand), c.wrongCommand);
        EXPECT_EQ(f.bad(BadFrame::Garbled), c.garbled);
        EXPECT_EQ(f.samples, c.run ? c.received : 0);
        // Let any late reply arrive before the next case.
        hp.runFor(3.0);
        FlushBoth(rs232port);
    }
}

TEST_F(LinkCountersTest, EachFaultKindRaisesItsOwnCounterByTheRightAmount) { CheckFaultCases(); }

// Firmware that starts its replies with another word than 0x00AA (its line check echo
// still carries it): its replies are taken like any other, and the faults on its line
// count as they do on a sensor's.
class LinkCountersOtherReplyWordTest : public LinkCountersTest {
protected:
    static kvexsim::Options Peer() {
        kvexsim::Options o;
        o.replySync = 0x1234;
        return o;
    }
    LinkCountersOtherReplyWordTest() : LinkCountersTest(Peer()) {}
};

TEST_F(LinkCountersOtherReplyWordTest, RepliesAreNoBadFramesAndFaultsCountAsOnASensor) {
    RunSamples(300);
    GetParameters();
    const LinkCounters c = ReadLinkCounters();
    EXPECT_EQ(c.session.framesSent, 303);
    EXPECT_EQ(c.session.framesReceived, 303);
    EXPECT_EQ(c.session.samples, 300);
    EXPECT_EQ(c.session.badTotal(), 0);
    EXPECT_EQ(c.session.timeouts, 0);
    EXPECT_EQ(c.light, LinkLight::Green);
    CheckFaultCases();
}

// One raw block with a fault of `kind` on it: a video block (command 9) or the firmware
// text (7), from fresh counters. True when it was taken. Then the next request's flush
// finds what came after it.
bool ReadRawBlock(HeadlessProvider& hp, kvexsim::SensorPair& pair, int command, Fault kind) {
    kvexsim::FaultSpec spec;
    spec.kind = kind;
    spec.command = command;
    spec.count = 1;
    spec.extraBytes = 40;
    if (kind != Fault::None) pair.injectFault(spec);
    ResetLinkCounters();
    stop_flag = 0;
    bool taken = false;
    if (command == 9) {
        RemoveRxCallback();
        taken = ReadData64(0, 0) > 0;
        InstallRxCallback();
    } else {
        taken = GetVERSIONInfo(rs232port) >= 72;
    }
    hp.runFor(3.0);
    FlushBoth(rs232port);
    return taken;
}

// The video blocks and the firmware text come as raw bytes, not frames, yet count as the
// frame replies do: a block in is a frame received, a missing or torn one a time-out, bytes
// beyond it a long frame.
TEST_F(LinkCountersTest, RawBlocksCountAsFramesDo) {
    struct Case {
        const char* name;
        int command;  // 9: a video block, 7: the firmware text
        Fault kind;
        bool taken;
        long timeouts, longFrames, received;
    };
    const Case cases[] = {
        {"video block", 9, Fault::None, true, 0, 0, 1},
        {"video block, none", 9, Fault::NoReply, false, 1, 0, 0},
        {"video block, torn", 9, Fault::ShortFrame, false, 1, 0, 0},
        {"video block, long", 9, Fault::LongFrame, true, 0, 1, 1},
        {"firmware text", 7, Fault::None, true, 0, 0, 1},
        {"firmware text, none", 7, Fault::NoReply, false, 1, 0, 0},
        {"firmware text, torn", 7, Fault::ShortFrame, false, 1, 0, 0},
        {"firmware text, long", 7, Fault::LongFrame, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pair.clearFaults();
        EXPECT_EQ(ReadRawBlock(hp, pair, c.command, c.kind), c.taken);
        const LinkFigures f = ReadLinkCounters().session;
        EXPECT_EQ(f.framesSent, 1);
        EXPECT_EQ(f.framesReceived, c.received);
        EXPECT_EQ(f.timeouts, c.timeouts);
        EXPECT_EQ(f.bad(BadFrame::Long), c.longFrames);
        EXPECT_EQ(f.bad(BadFrame::Short), 0);
    }
}

// Unpaced, a reply and the bytes behind it are all there at the first look: the wait
// sees more than the block and counts the rest as a long frame.
TEST(RawBlockBurstTest, BytesBeyondABlockInOneBurstAreALongFrame) {
    struct Case {
        const char* name;
        int command;
        bool taken;  // a video block must be 128 bytes; the firmware text is its first 72
    };
    const Case cases[] = {{"video block", 9, false}, {"firmware text", 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvexsim::Options options;
        options.paced = false;
        kvexsim::SensorPair pair(options);
        HeadlessProvider hp;
        ConnectLinkAlone(hp, pair, nullptr);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(ReadRawBlock(hp, pair, c.command, Fault::LongFrame), c.taken);
        const LinkFigures f = ReadLinkCounters().session;
        EXPECT_EQ(f.framesReceived, 1);
        EXPECT_EQ(f.timeouts, 0);
        EXPECT_EQ(f.bad(BadFrame::Long), 1);
    }
}

TEST_F(LinkCountersTest, RoundTripsAndRatesFollowTheWire) {
    RunSamples(12);
    const LinkCounters c = ReadLinkCounters();
    // 19200 Bd: 72 bytes of 10 bits per sample, request and reply.
    EXPECT_NEAR(c.lineSamplesPerSecond, 19200.0 / 720.0, 1e-9);
    // The simulated pair takes a request at once and answers after 2 ms; its 36-byte
    // reply is 18.75 ms on the wire.
    ASSERT_EQ(c.recentLatency.size(), 12u);
    for (double ms : c.recentLatency) {
        EXPECT_GE(ms, 20.75);
        EXPECT_LT(ms, 25.0);
    }
    EXPECT_GE(c.session.latencyMedian, 20.5);
    EXPECT_LE(c.session.latencyMedian, c.session.latency99);
    EXPECT_LE(c.lastMinute.latency99, c.lastMinute.latencyMax);
    EXPECT_DOUBLE_EQ(c.session.latencyMax, c.lastMinute.latencyMax);
    EXPECT_EQ(c.session.samples, 12);
    // One sample per round trip: the rate follows from the latency.
    EXPECT_NEAR(c.session.samplesPerSecond, 1000.0 / c.lastMinute.latencyMedian,
                0.1 * 1000.0 / c.lastMinute.latencyMedian);
    EXPECT_DOUBLE_EQ(c.session.samplesPerSecond, c.lastMinute.samplesPerSecond);
    EXPECT_EQ(c.light, LinkLight::Green);
}

TEST_F(LinkCountersTest, TheLastMinuteForgetsWhatTheSessionKeeps) {
    kvexsim::FaultSpec spec;
    spec.kind = Fault::NoReply;
    spec.count = 1;
    pair.injectFault(spec);
    RunSamples(3);
    EXPECT_NE(ReadLinkCounters().light, LinkLight::Green);
    hp.runFor(61.0);
    RunSamples(2);
    const LinkCounters c = ReadLinkCounters();
    EXPECT_EQ(c.session.timeouts, 1);
    EXPECT_EQ(c.session.framesSent, 5);
    EXPECT_EQ(c.lastMinute.timeouts, 0);
    EXPECT_EQ(c.lastMinute.framesSent, 2);
    EXPECT_EQ(c.recentLatency.size(), 2u);
    EXPECT_EQ(c.light, LinkLight::Green);

    ResetLinkCounters();
    const LinkCounters r = ReadLinkCounters();
    EXPECT_EQ(r.session.framesSent, 0);
    EXPECT_EQ(r.session.timeouts, 0);
    EXPECT_EQ(r.session.latencyMax, 0);
    EXPECT_TRUE(r.recentLatency.empty());
}

TEST_F(LinkCountersTest, ObserverGetsTheFiguresAtMostTwiceASecond) {
    events.reports.clear();
    const double start = hp.now();
    RunSamples(150);
    const double halfSeconds = (hp.now() - start) / 0.5;
    ASSERT_GE(halfSeconds, 4.0);
    EXPECT_GE(static_cast<double>(events.reports.size()), halfSeconds - 1);
    EXPECT_LE(static_cast<double>(events.reports.size()), halfSeconds + 1);
    EXPECT_GT(events.reports.back().session.samples, events.reports.front().session.samples);
}

// A flat-out run fills the minute with thousands of round trips: every frame is counted,
// the percentiles stay true to 1 %, and only the newest round trips are handed out.
TEST_F(LinkCountersTest, AFullMinuteKeepsEveryCountAndOnlyTheNewestRoundTrips) {
    constexpr int kTrips = 5000;
    std::vector<double> all;
    for (int i = 0; i < kTrips; ++i) {
        const double ms = 0.05 + (i * 37 % 1000) * 0.03;  // 0.05 to 30 ms, well mixed
        CountFrameSent();
        RoundTrip(ms);
        CountFrameReceived();
        CountSample();
        all.push_back(ms);
        if (i % 100 == 99) hp.runFor(0.5);  // 25 s in all: one minute
    }
    const LinkCounters c = ReadLinkCounters();
    EXPECT_EQ(c.lastMinute.framesSent, kTrips);
    EXPECT_EQ(c.lastMinute.framesReceived, kTrips);
    EXPECT_EQ(c.lastMinute.samples, kTrips);
    EXPECT_EQ(c.session.samples, kTrips);

    ASSERT_FALSE(c.recentLatency.empty());
    EXPECT_LE(c.recentLatency.size(), 256u);
    // The newest, oldest first.
    EXPECT_TRUE(std::equal(c.recentLatency.begin(), c.recentLatency.end(),
                           all.end() - static_cast<long>(c.recentLatency.size())));

    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[kTrips / 2 - 1];
    const double p99 = sorted[kTrips * 99 / 100 - 1];
    for (const LinkFigures* f : {&c.lastMinute, &c.session}) {
        EXPECT_NEAR(f->latencyMedian, median, 0.011 * median);
        EXPECT_NEAR(f->latency99, p99, 0.011 * p99);
        EXPECT_DOUBLE_EQ(f->latencyMax, sorted.back());
    }
}

// The minute is counted per whole second: a second leaves it once all of it is over a
// minute old, also after a pause longer than the minute.
TEST_F(LinkCountersTest, TheMinuteLetsASecondGoOnceAllOfItIsOverAMinuteOld) {
    const double origin = std::ceil(hp.now()) + 1;
    auto at = [&](double t) { hp.runFor(origin + t - hp.now()); };
    at(0.2);
    CountFrameSent();
    RoundTrip(5);
    at(30.5);
    CountFrameSent();
    CountFrameSent();
    const struct {
        double t;
        long sent;
        size_t trips;
    } reads[] = {
        {59.9, 3, 1}, {60.9, 3, 1}, {61.0, 2, 0}, {90.9, 2, 0}, {91.0, 0, 0}, {500.0, 0, 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.t);
        at(r.t);
        const LinkCounters c = ReadLinkCounters();
        EXPECT_EQ(c.lastMinute.framesSent, r.sent);
        EXPECT_EQ(c.recentLatency.size(), r.trips);
        EXPECT_EQ(c.lastMinute.latencyMax, r.trips ? 5.0 : 0.0);
        EXPECT_EQ(c.session.framesSent, 3);
    }
    // After the long pause the buckets fill again from nothing.
    CountFrameSent();
    RoundTrip(2);
    const LinkCounters c = ReadLinkCounters();
    EXPECT_EQ(c.lastMinute.framesSent, 1);
    EXPECT_NEAR(c.lastMinute.latencyMedian, 2.0, 0.02);
    EXPECT_EQ(c.session.framesSent, 4);
}

TEST(LinkLightTest, TimeOutsAndBadFramesAgainstRequests) {
    struct Case {
        long sent, timeouts, garbled;
        LinkLight light;
    } cases[] = {
        {100, 0, 0, LinkLight::Green},  {100, 1, 0, LinkLight::Amber},
        {100, 0, 25, LinkLight::Amber}, {100, 20, 6, LinkLight::Red},
        {0, 1, 0, LinkLight::Red},      {0, 0, 0, LinkLight::Green},  // an idle minute
    };
    for (const Case& c : cases) {
        LinkFigures f;
        f.framesSent = c.sent;
        f.timeouts = c.timeouts;
        f.badFrames[static_cast<int>(BadFrame::Garbled)] = c.garbled;
        EXPECT_EQ(LightOf(f), c.light) << c.sent << " " << c.timeouts << " " << c.garbled;
    }
}

}  // namespace
