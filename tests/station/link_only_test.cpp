// The link on its own: no panel loaded, no face connected, only a recording observer.
// Connect, GET, SEND, teach, RUN for a number of samples, VIDEO and a flash download
// against the simulated pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/records.h"
#include "link/com232.h"
#include "link/flash_transfer.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "link/run_loop.h"
#include "link_alone.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sensor/sensor_pair.h"

using namespace kvex;

namespace {

class RecordingEvents : public LinkEvents {
public:
    void StatusText(StatusScope, const std::string& text) override {
        statuses.push_back(text);
        lastWrittenAtStatus.push_back(LastWritten());
    }
    void ConnectionState(LinkState state, int port) override { states.push_back({state, port}); }
    void TransferControlsDimmed(bool dimmed) override { dims.push_back(dimmed); }
    void ParameterSetRead(int set, const ParameterSets& sets) override {
        setsRead.push_back(set);
        lastSets = sets;
    }
    void DeviceIdentified(const Identity& id) override { identities.push_back(id); }
    void SampleReceived(const Sample& sample) override { samples.push_back(sample.command); }
    void VideoCycleReceived(const VideoCycle&) override { ++videoCycles; }
    void TransferProgress(int set, unsigned address) override {
        progress.push_back({set, address});
        lastWrittenAtProgress.push_back(LastWrittenIndexWord());
    }

    // Command, index and first payload word of the frame last written on the sensor port.
    struct Request {
        unsigned command = 0, index = 0, word0 = 0;
        bool operator==(const Request& o) const {
            return command == o.command && index == o.index && word0 == o.word0;
        }
    };
    Request LastWritten() const {
        if (!port || port->written(1).empty()) return {};
        const auto& b = port->written(1).back().bytes;
        return {static_cast<unsigned>((b[2] << 8) | b[3]),
                static_cast<unsigned>((b[4] << 8) | b[5]),
                static_cast<unsigned>((b[6] << 8) | b[7])};
    }
    unsigned LastWrittenIndexWord() const { return LastWritten().index; }

    std::vector<std::string> statuses;
    std::vector<Request> lastWrittenAtStatus;
    std::vector<std::pair<LinkState, int>> states;
    std::vector<bool> dims;
    std::vector<int> setsRead;
    std::vector<Identity> identities;
    std::vector<int> samples;
    ParameterSets lastSets;
    int videoCycles = 0;
    std::vector<std::pair<int, unsigned>> progress;
    std::vector<unsigned> lastWrittenAtProgress;
    const HeadlessProvider* port = nullptr;
};

class LinkOnly : public ::testing::Test {
protected:
    void SetUp() override {
        events.port = &hp;
        ConnectLinkAlone(hp, pair, &events);
    }
    void TearDown() override { SetLinkEvents(nullptr); }

    std::vector<int> CommandsSince(size_t first) const {
        std::vector<int> out;
        const auto& w = hp.written(1);
        for (size_t i = first; i < w.size(); ++i)
            out.push_back((w[i].bytes[2] << 8) | w[i].bytes[3]);
        return out;
    }
    bool Said(const std::string& text) const {
        for (const std::string& s : events.statuses)
            if (s == text) return true;
        return false;
    }

    kvexsim::SensorPair pair;
    HeadlessProvider hp;
    RecordingEvents events;
};

TEST_F(LinkOnly, ConnectIdentifiesThePairAndReadsTheThreeSetsWithoutAnyPanel) {
    EXPECT_TRUE(hp.panels().empty());
    ASSERT_FALSE(events.states.empty());
    EXPECT_EQ(events.states.front(), std::make_pair(LinkState::PortOpening, 1));
    ASSERT_EQ(events.identities.size(), 1u);
    EXPECT_EQ(events.identities[0].infoLines[0], "CCD-LINE-SENSOR");
    EXPECT_GT(events.identities[0].videoPixels, 0);
    EXPECT_GT(ccdvirtpixel, 0);
    // The identification's codes travel in the report.
    EXPECT_EQ(events.identities[0].masterModel, hwtypeA);
    EXPECT_EQ(events.identities[0].slaveModel, hwtypeB);
    EXPECT_EQ(events.identities[0].ccdType, ccdtype);
    EXPECT_EQ(events.identities[0].firmware, softversion);
    EXPECT_EQ(events.identities[0].virtualPixels, ccdvirtpixel);
    EXPECT_EQ(events.setsRead, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Said("Echo Check - Line Ok!"));
    EXPECT_TRUE(events.dims.empty());  // a good line check dims nothing
    // Line check, identification, both calibration sets, three sets, firmware text.
    EXPECT_EQ(CommandsSince(0), (std::vector<int>{5, 10, 24, 24, 2, 2, 2, 7}));
}

TEST_F(LinkOnly, GetSendAndTeachRunAgainstTheRecordsAlone) {
    parameter.PARA0.umSetpoint = 0;
    target = 1;
    const size_t get = hp.written(1).size();
    events.setsRead.clear();
    GetParameters();
    EXPECT_EQ(CommandsSince(get), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(events.setsRead, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(parameter.PARA0.umSetpoint, 0);  // the sensor's setpoint, not the start value
    // The last report carries the sets as read.
    EXPECT_EQ(events.lastSets.general.umSetpoint, parameter.PARA0.umSetpoint);
    EXPECT_EQ(events.lastSets.slave.TeachValue, parameter.PARA2.TeachValue);

    // SEND takes the records as they stand: a changed setpoint reaches the sensor's RAM.
    const int32_t setpoint = parameter.PARA0.umSetpoint + 1000;
    parameter.PARA0.umSetpoint = setpoint;
    const size_t send = hp.written(1).size();
    SendParameters();
    EXPECT_EQ(CommandsSince(send), (std::vector<int>{1, 1, 1}));
    parameter.PARA0.umSetpoint = 0;
    GetParameters();
    EXPECT_EQ(parameter.PARA0.umSetpoint, setpoint);

    const size_t teach = hp.written(1).size();
    const Outcome taught = TeachSetpoint();
    EXPECT_EQ(taught.kind, OutcomeKind::Ok);
    EXPECT_EQ(taught.text, "New setpoint value teached!");
    EXPECT_EQ(CommandsSince(teach), (std::vector<int>{6, 2, 2, 2}));
}

TEST_F(LinkOnly, RunTakesEachOfNSamplesIntoTheRecords) {
    constexpr int kSamples = 12;
    int code = 18;
    for (int i = 0; i < kSamples; ++i) {
        code = NextMeasurementCode(code);
        ASSERT_NE(ReadSample(code), 0) << i << " " << szStatus;
    }
    ASSERT_EQ(events.samples.size(), static_cast<size_t>(kSamples));
    for (int i = 0; i < kSamples; ++i) EXPECT_EQ(events.samples[i], i % 2 ? 18 : 8) << i;
    EXPECT_NE(umValue, 0);
}

TEST_F(LinkOnly, VideoCyclesFillBothSampleBuffers) {
    std::fill(adcbufA, adcbufA + MAXPOINT, 0);
    std::fill(adcbufB, adcbufB + MAXPOINT, 0);
    stop_flag = 0;  // as a video loop starts
    ASSERT_EQ(ReadVideoCycle(8), 1) << szStatus;
    ASSERT_EQ(ReadVideoCycle(18), 1) << szStatus;
    EXPECT_EQ(events.videoCycles, 2);
    EXPECT_TRUE(std::any_of(adcbufA, adcbufA + MAXPOINT, [](uint16_t v) { return v > 0; }));
    EXPECT_TRUE(std::any_of(adcbufB, adcbufB + MAXPOINT, [](uint16_t v) { return v > 0; }));
}

// Each block's request leaves as soon as the block before it is in; the texts about that
// block follow, in the order a block at a time would show them.
TEST_F(LinkOnly, VideoCycleRequestsEachBlockBeforeShowingTheLastOne) {
    stop_flag = 0;
    events.statuses.clear();
    events.lastWrittenAtStatus.clear();
    ASSERT_EQ(ReadVideoCycle(8), 1) << szStatus;
    using Request = RecordingEvents::Request;
    const std::vector<std::pair<std::string, Request>> expected = {
        {"Line Ok!", {8, 0, 0}},
        {"Waiting for Data[64] Block 0 ...", {9, 0, 0}},
        {"Data[64] block received!", {9, 64, 0}},
        {"Waiting for Data[64] Block 1 ...", {9, 64, 0}},
        {"Data[64] block received!", {9, 0, 1}},
        {"Waiting for Data[64] Block 0 ...", {9, 0, 1}},
        {"Data[64] block received!", {9, 64, 1}},
        {"Waiting for Data[64] Block 1 ...", {9, 64, 1}},
        {"Data[64] block received!", {9, 64, 1}},
    };
    ASSERT_EQ(events.statuses.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events.statuses[i], expected[i].first) << i;
        const Request& got = events.lastWrittenAtStatus[i];
        // A measurement request carries the payload left in pp; a block request its
        // selector.
        const bool block = expected[i].second.command == 9;
        EXPECT_TRUE(block ? got == expected[i].second
                          : got.command == expected[i].second.command && got.index == 0)
            << i << ": last request " << got.command << " " << got.index << " " << got.word0;
    }
}

RecordingEvents* drawnWith = nullptr;
std::vector<RecordingEvents::Request> requestAtDrawing;

void DrawAndStopAfterThree() {
    requestAtDrawing.push_back(drawnWith->LastWritten());
    if (requestAtDrawing.size() == 3) stop_flag = 1;
}

TEST_F(LinkOnly, VideoLoopDrawsACycleWhileTheNextMeasurementIsOnItsWay) {
    drawnWith = &events;
    requestAtDrawing.clear();
    const size_t before = hp.written(1).size();
    RunVideoLoop(DrawAndStopAfterThree);
    ASSERT_EQ(requestAtDrawing.size(), 3u) << szStatus;
    // The measurement requests alternate 8, 18, 8, ...: the one written when a cycle is
    // drawn is the next cycle's.
    const unsigned next[] = {18, 8, 18};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(requestAtDrawing[i].command, next[i]) << i;
    // Three whole cycles and the fourth's request; nothing after the stop.
    EXPECT_EQ(CommandsSince(before),
              (std::vector<int>{8, 9, 9, 9, 9, 18, 9, 9, 9, 9, 8, 9, 9, 9, 9, 18}));
    drawnWith = nullptr;
}

TEST_F(LinkOnly, FlashDownloadReportsProgressForEveryBlock) {
    for (int i = 0; i < kXFTableWords; ++i) linArrayA[i] = static_cast<uint16_t>(i * 3);
    EXPECT_EQ(WriteXFLinTable(1), 0) << szStatus;
    const size_t blocks = kXFTableWords / kXFWordsPerFrame;
    ASSERT_EQ(events.progress.size(), blocks);
    for (size_t k = 0; k < blocks; ++k) {
        EXPECT_EQ(events.progress[k].first, 1) << k;
        EXPECT_EQ(events.progress[k].second, kXFTableBase + kXFWordsPerFrame * k) << k;
    }
    EXPECT_EQ(timeout_flag, 0);
}

TEST_F(LinkOnly, FlashDownloadSendsTheNextFrameBeforeShowingTheLastOne) {
    EXPECT_EQ(WriteXFLinTable(1), 0) << szStatus;
    const size_t blocks = kXFTableWords / kXFWordsPerFrame;
    ASSERT_EQ(events.lastWrittenAtProgress.size(), blocks);
    // While a frame's outcome is drawn the next frame is already on the line; the last
    // frame's outcome comes after its own reply, with nothing more sent.
    for (size_t k = 0; k + 1 < blocks; ++k)
        EXPECT_EQ(events.lastWrittenAtProgress[k], events.progress[k].second + kXFWordsPerFrame)
            << k;
    EXPECT_EQ(events.lastWrittenAtProgress.back(), events.progress.back().second);
    EXPECT_EQ(std::string(szStatus), "XF-master-write OK: PAGE9 ... 0x19FF");
}

}  // namespace
