// Automatic reconnect against the simulated sensor pair: a port that goes away or a line
// that stops answering during RUN, VIDEO or a desktop recording is brought back, and what
// ran goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "files/recorder_file.h"
#include "link/link_events.h"
#include "link/reconnect_rule.h"
#include "panels_fixture.h"
#include "station/face.h"

using namespace kvex;

namespace {

class Reconnect : public PanelStation {
protected:
    void SetUp() override {
        PanelStation::SetUp();
        if (HasFatalFailure()) return;
        autoreconnect_flag = 1;
    }

    // Measurement requests written after `t`.
    int MeasurementRequestsAfter(double t) const {
        int n = 0;
        for (const auto& w : hp.written(1)) {
            const int cmd = (w.bytes[2] << 8) | w.bytes[3];
            n += w.time > t && (cmd == 8 || cmd == 18);
        }
        return n;
    }
    // Times of the line checks (command 5) written.
    std::vector<double> LineChecks() const {
        std::vector<double> t;
        for (const auto& w : hp.written(1))
            if (((w.bytes[2] << 8) | w.bytes[3]) == 5) t.push_back(w.time);
        return t;
    }
    void ConfigureRecorder(double interval, int samples) {
        SetCtrlVal(pRec, REC_NEDITRECTIME, interval);
        SetCtrlVal(pRec, REC_NEDITRECSAMPLES, samples);
        SetCtrlVal(pRec, REC_RINGRS232MODE, 0);
    }
    std::vector<std::string> DataLines(size_t* markerAt) const {
        std::vector<std::string> data;
        *markerAt = std::string::npos;
        const auto lines = Lines(ReadFile(rec_fname));
        for (size_t i = kHeaderLines; i < lines.size(); ++i) {
            if (lines[i].rfind("RECONNECTED:\t", 0) == 0) {
                EXPECT_EQ(*markerAt, std::string::npos) << "a second marker at " << i;
                *markerAt = data.size();
            } else {
                data.push_back(lines[i]);
            }
        }
        return data;
    }
    static constexpr size_t kHeaderLines = 10;
};

TEST_F(Reconnect, PortLostDuringRunIsReopenedWithBackOffAndTheRunGoesOn) {
    double lostAt = 0;
    hp.after(1.0, [&] {
        lostAt = hp.now();
        LosePortFor(3.0);  // tries at +0.5, +1.5, +3.5 s: the third finds the device
    });
    std::string during;
    hp.after(3.0, [&] { during = Status(); });
    hp.after(8.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_EQ(during, "sensor line lost - reconnecting, try 3 (STOP cancels)");
    EXPECT_EQ(stop_flag, 1);  // ended by STOP
    const std::vector<double> checks = LineChecks();
    ASSERT_EQ(checks.size(), 1u);  // only the open that found the device checks the line
    EXPECT_NEAR(checks[0] - lostAt, 0.5 + 1.0 + 2.0, 0.1);
    EXPECT_GT(MeasurementRequestsAfter(checks[0]), 20);
    EXPECT_EQ(CountCommand(2), 3);  // the three parameter sets read again
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
    EXPECT_FALSE(hp.panelShown(pConn));
}

TEST_F(Reconnect, SilentLineDuringTouchRunIsReconnectedOnceItAnswersAgain) {
    ASSERT_TRUE(hp.press(pPA, PA_TOGGBTNTOUCHPANEL));
    hp.clearWritten(1);
    hp.after(1.0, [&] { pair.pullCable(); });
    hp.after(7.0, [&] { pair.plugCable(); });
    hp.after(20.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    EXPECT_EQ(hp.text(pTSD, TSD_STATUS), "RS232 data-transfer stopped!");
    EXPECT_GT(MeasurementRequestsAfter(8.0), 20);
    EXPECT_GE(LineChecks().size(), 2u);  // one try while the cable was still out
}

TEST_F(Reconnect, StopDuringTheBackOffCancelsAndTheRunEnds) {
    hp.after(1.0, [&] { LosePortFor(1000.0); });
    hp.after(6.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_LT(hp.now(), 7.0);  // the next try would have been at 8.5 s
    EXPECT_EQ(hp.text(pTSD, TSD_STATUS), "reconnect cancelled");
    EXPECT_TRUE(LineChecks().empty());
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
}

TEST_F(Reconnect, VideoGoesOnAfterTheLostPortIsBack) {
    // What both faces are told, with the time.
    struct Told : LinkEvents {
        HeadlessProvider* hp = nullptr;
        std::vector<std::pair<double, std::string>> texts;
        void StatusText(StatusScope scope, const std::string& text) override {
            if (scope == StatusScope::All) texts.emplace_back(hp->now(), text);
        }
    } told;
    told.hp = &hp;
    StationObservers().Add(&told);
    hp.after(1.0, [&] { LosePortFor(3.0); });
    hp.after(25.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));
    StationObservers().Remove(&told);

    // As during RUN: the loss, at once the first try, each further try, the line back.
    std::vector<std::string> texts;
    for (const auto& t : told.texts) texts.push_back(t.second);
    ASSERT_GE(told.texts.size(), 4u);
    EXPECT_EQ(texts[0], "sensor port lost - reconnect");
    EXPECT_EQ(texts[1], "sensor line lost - reconnecting, try 1 (STOP cancels)");
    EXPECT_EQ(texts[2], "sensor line lost - reconnecting, try 2 (STOP cancels)");
    EXPECT_EQ(texts.back(), "sensor line back - resumed");
    EXPECT_LT(told.texts[1].first - told.texts[0].first, 0.1);
    ASSERT_EQ(LineChecks().size(), 1u);
    int blocksAfter = 0;  // video blocks requested after the reconnect
    for (const auto& w : hp.written(1))
        blocksAfter += w.time > LineChecks()[0] && ((w.bytes[2] << 8) | w.bytes[3]) == 9;
    EXPECT_GE(blocksAfter, 4);
}

// The port goes away between a cycle's last block and the next cycle's measurement
// request, so that the request's write is the first to fail: the request is awaited and
// the lost port handled as anywhere else.
TEST_F(Reconnect, VideoGoesOnWhenThePortIsLostWritingTheNextCyclesRequest) {
    struct LoseAtSecondCycleEnd : LinkEvents {
        std::function<void()> lose;
        int received = 0;
        void StatusText(StatusScope, const std::string& text) override {
            if (text == "Data[64] block received!" && ++received == 8) lose();
        }
    } loser;
    loser.lose = [this] { LosePortFor(1.0); };
    StationObservers().Add(&loser);
    hp.after(25.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));
    StationObservers().Remove(&loser);

    ASSERT_GE(loser.received, 8);
    ASSERT_EQ(LineChecks().size(), 1u);
    int blocksAfter = 0;
    for (const auto& w : hp.written(1))
        blocksAfter += w.time > LineChecks()[0] && ((w.bytes[2] << 8) | w.bytes[3]) == 9;
    EXPECT_GE(blocksAfter, 4);
}

// A STOP that lands while a measurement wait of the video cycle runs out is the
// operator's, not the time-out's: VIDEO ends instead of asking again or reconnecting.
TEST_F(Reconnect, StopWhileAVideoCycleTimesOutEndsTheVideo) {
    pair.injectFault(kvexsim::FaultSpec{kvexsim::Fault::NoReply, 8, 1});  // the first request
    hp.after(1.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    hp.after(20.0, [&] { hp.press(pPA, PA_BTNSTOP); });  // only if the first was lost
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));

    EXPECT_LT(hp.now(), 3.0);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(CountCommand(9), 0);  // no cycle after the STOP
    EXPECT_TRUE(LineChecks().empty());
}

// The file holds every line taken before the loss, one marker, and the lines after it,
// nothing twice: the sample count of the recording is met exactly.
TEST_F(Reconnect, DesktopRecordingGoesOnInTheSameFileBehindAMarker) {
    for (const LineLoss& c : kLineLosses) {
        SCOPED_TRACE(c.name);
        std::remove(rec_fname.c_str());
        hp.clearWritten(1);
        ConfigureRecorder(0.5, 30);
        std::string atLoss;
        hp.after(4.2, [&] {
            atLoss = ReadFile(rec_fname);
            LoseLine(c, c.pull ? 3.0 : 1.0);
        });
        ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));

        EXPECT_EQ(Status(), "Data-Recorder completed successfully!");
        const std::string file = ReadFile(rec_fname);
        ASSERT_EQ(file.substr(0, atLoss.size()), atLoss);  // on disk before the loss
        size_t markerAt = 0;
        const std::vector<std::string> data = DataLines(&markerAt);
        EXPECT_EQ(data.size(), 30u);
        EXPECT_EQ(Int(pRec, REC_NUMSAMPLE), 30);
        const size_t before = Lines(atLoss).size() - kHeaderLines;
        EXPECT_GE(before, 7u);
        EXPECT_EQ(markerAt, before);
        EXPECT_EQ(CountCommand(19), 30 + (c.pull ? kTimeoutsBeforeReconnect : 0));
    }
}

TEST_F(Reconnect, TheCheckBoxOfEitherPopupSwitchesItAndBothShowIt) {
    autoreconnect_flag = 0;
    DisplayPanel(pConn);
    DisplayPanel(pTConn);
    ASSERT_TRUE(hp.press(pTConn, TCONN_CHKRECONNECT));
    EXPECT_EQ(autoreconnect_flag, 1);
    EXPECT_EQ(Int(pConn, CONN_CHKRECONNECT), 1);
    ASSERT_TRUE(hp.press(pConn, CONN_CHKRECONNECT));
    EXPECT_EQ(autoreconnect_flag, 0);
    EXPECT_EQ(Int(pTConn, TCONN_CHKRECONNECT), 0);
}

}  // namespace
