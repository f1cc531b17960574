// RUN, STOP and VIDEO of the desktop face against the simulated sensor pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/evaluation.h"
#include "faces/common/run_control.h"
#include "faces/common/trend_graph.h"
#include "link/link_counters.h"
#include "link_station_fixture.h"
#include "measure/thresholds.h"

using namespace kvex;

namespace {

using kvexsim::Fault;

class DisplayRun : public LinkStation {
protected:
    void SetUp() override {
        LinkStation::SetUp();
        if (HasFatalFailure()) return;
        RegisterCtrlCallback("CC_BTNRun", CC_BTNRun);
        RegisterCtrlCallback("CC_BTNStop", CC_BTNStop);
        RegisterCtrlCallback("CC_BTNVideo", CC_BTNVideo);
        RegisterCtrlCallback("CC_RINGgtype", CC_RINGgtype);
        RegisterCtrlCallback("CC_TOGGBTNZoom", CC_TOGGBTNZoom);
        ResetEvaluationState();
        tsd_flag = 0;
    }

    bool Dimmed(int panel, int control) const { return hp.attr(panel, control, ATTR_DIMMED) != 0; }

    // Measurement requests after the first dummy frame.
    std::vector<int> Requests() const {
        std::vector<int> out;
        for (int c : Commands())
            if (c != 0) out.push_back(c);
        return out;
    }
};

TEST_F(DisplayRun, StopDuringRunEndsAtTheNextPollAndEnablesEverything) {
    double stopAt = 0;
    hp.after(1.0, [&] {
        stopAt = hp.now();
        hp.press(pPA, PA_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));  // returns when the loop has ended

    EXPECT_EQ(stop_flag, 1);
    EXPECT_LT(hp.now() - stopAt, 0.01);
    std::vector<int> cmds = Commands();
    ASSERT_GT(cmds.size(), 6u);
    EXPECT_EQ(cmds[0], 0);  // the press sends the dummy frame first
    for (size_t i = 1; i < cmds.size(); ++i) EXPECT_EQ(cmds[i], i % 2 ? 8 : 18) << i;
    // Each request after the first carries the general parameter set.
    EXPECT_EQ(Frames()[2].word(0), parameter.PARA0.EvalMode);

    EXPECT_GT(hp.value(pPA, PA_NUMAVAL), 0);  // the last values stay displayed
    EXPECT_FALSE(hp.stripData(pPA, PA_STRIPCHART, 6).empty());
    for (int c : {PA_BTNRUN, PA_BTNVIDEO, PA_BUTTONTEACH, PA_BUTTONRESET, PA_BTNSEND, PA_BTNGET,
                  PA_RBTRAM, PA_RBTEEPROM})
        EXPECT_FALSE(Dimmed(pPA, c)) << c;
    EXPECT_FALSE(Dimmed(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(hp.trace(pPA, PA_STRIPCHART, 7).color, 0x0000FF);  // colours set by the press
}

TEST_F(DisplayRun, PulledCableTimesOutAfterFourSecondsOfSilence) {
    double pulledAt = 0;
    hp.after(1.0, [&] {
        pulledAt = hp.now();
        pair.pullCable();
    });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_EQ(stop_flag, -1);
    EXPECT_EQ(Status(), "Timeout RS232-Line!");
    const double lastRequest = hp.written(1).back().time;
    EXPECT_NEAR(hp.now() - lastRequest, 4.0, 0.01);
    EXPECT_LT(hp.now() - pulledAt, 4.5);
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
    EXPECT_TRUE(Dimmed(pPA, PA_BTNVIDEO));
    EXPECT_TRUE(Dimmed(pRec, REC_CBTNSTARTRECORD));

    ASSERT_TRUE(hp.press(pPA, PA_BTNSTOP));
    EXPECT_FALSE(Dimmed(pPA, PA_BTNVIDEO));
    EXPECT_FALSE(Dimmed(pRec, REC_CBTNSTARTRECORD));
}

TEST_F(DisplayRun, FirstRequestUnansweredEndsTheLoopInItsFirstPass) {
    pair.pullCable();
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(Status(), "Timeout RS232-Line!");
    EXPECT_EQ(Requests(), std::vector<int>({8}));
    EXPECT_LT(hp.now(), 2.2);
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
}

// A reply with another command word answers none of the loop's requests: nothing of it
// is shown, and the same request goes again at once instead of a 4-s stall.
TEST_F(DisplayRun, UnexpectedReplyIsNotShownAndTheRequestGoesAgain) {
    Inject(Fault::WrongCommand, 18, 1);  // the first 18 is answered as 19
    hp.after(1.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_EQ(stop_flag, 1);  // ended by STOP, not by a time-out
    std::vector<int> req = Requests();
    ASSERT_GT(req.size(), 5u);
    const std::vector<int> start = {8, 18, 18, 8, 18};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), req.begin()));
    for (size_t i = 3; i < req.size(); ++i) EXPECT_EQ(req[i], i % 2 ? 8 : 18) << i;
    // No gap: the request after the odd reply left as soon as it came.
    auto frames = Frames();
    for (size_t i = 2; i < frames.size(); ++i)
        EXPECT_LT(frames[i].time - frames[i - 1].time, 0.5) << i;
}

// One over-long reply (junk behind it) and one torn reply mid-RUN: each costs at most
// its own frame, the next good frame is shown and the RUN goes on until STOP.
TEST_F(DisplayRun, OverLongAndTornRepliesCostAFrameEachAndTheRunGoesOn) {
    hp.after(0.5, [&] { Inject(Fault::LongFrame, 18, 1); });
    hp.after(1.0, [&] { Inject(Fault::ShortFrame, 8, 1); });
    hp.after(2.5, [&] { hp.press(pPA, PA_BTNSTOP); });
    ResetLinkCounters();
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_EQ(stop_flag, 1);  // ended by STOP, not by the silence limit
    EXPECT_NE(Status(), "Timeout RS232-Line!");
    const LinkFigures f = ReadLinkCounters().session;
    EXPECT_EQ(f.bad(BadFrame::Long), 1);
    EXPECT_EQ(f.bad(BadFrame::Short), 1);
    EXPECT_EQ(f.timeouts, 0);
    // Only the torn reply is asked for again: 8 twice in a row, once.
    std::vector<int> req = Requests();
    ASSERT_GT(req.size(), 40u);
    int repeats = 0;
    for (size_t i = 1; i < req.size(); ++i) repeats += req[i] == req[i - 1];
    EXPECT_EQ(repeats, 1);
    // Every request but the torn one's repeat left as soon as the reply before it came.
    const auto frames = Frames();
    for (size_t i = 2; i < frames.size(); ++i)
        EXPECT_LT(frames[i].time - frames[i - 1].time, 0.2) << i;
    EXPECT_GT(hp.value(pPA, PA_NUMAVAL), 0);
}

// The device goes away mid-RUN (adapter unplugged): the station names it at once and
// writes nothing more to the dead port, instead of sitting out the silence limit.
TEST_F(DisplayRun, LostPortIsNamedAtOnceAndTheRunEnds) {
    double lostAt = 0;
    hp.after(1.0, [&] {
        lostAt = hp.now();
        hp.losePort(1);
    });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_LT(hp.now() - lostAt, 0.05);
    EXPECT_EQ(Status(), "sensor port lost - reconnect");
    EXPECT_EQ(hp.text(pTSD, TSD_STATUS), "sensor port lost - reconnect");
    for (const auto& f : Frames()) EXPECT_LE(f.time, lostAt) << f.command;
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
}

TEST_F(DisplayRun, StopByKeyPressEndsTheLoopToo) {
    hp.after(0.5, [&] { hp.keyPress(pPA, PA_BTNSTOP, 13); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));
    EXPECT_EQ(stop_flag, 1);
    EXPECT_LT(hp.now(), 0.6);
    // The key press stops, but only a commit enables the buttons again.
    EXPECT_TRUE(Dimmed(pPA, PA_BTNVIDEO));
}

TEST_F(DisplayRun, ResetDuringRunKeepsTheRunGoing) {
    hp.after(0.5, [&] { hp.press(pPA, PA_BUTTONRESET); });
    hp.after(1.5, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNRUN));

    EXPECT_EQ(stop_flag, 1);
    std::vector<int> cmds = Commands();
    auto reset = std::find(cmds.begin(), cmds.end(), 11);
    ASSERT_NE(reset, cmds.end());
    // Measurement requests keep coming after the reset.
    EXPECT_GT(std::count(reset, cmds.end(), 8) + std::count(reset, cmds.end(), 18), 4);
    const double lastTime = hp.written(1).back().time;
    EXPECT_GT(lastTime, 1.3);
}

TEST_F(DisplayRun, VideoSelectsRamAndReadsFourBlocksPerCycle) {
    SetCtrlVal(pPA, PA_RBTRAM, 0);
    SetCtrlVal(pPA, PA_RBTEEPROM, 1);
    target = 2;
    hp.after(2.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));

    EXPECT_EQ(target, 1);
    EXPECT_EQ(hp.value(pPA, PA_RBTRAM), 1);
    EXPECT_EQ(hp.value(pPA, PA_RBTEEPROM), 0);
    EXPECT_EQ(hp.value(pPA, PA_RBTFILE), 0);

    std::vector<int> req = Requests();
    ASSERT_GE(req.size(), 10u);
    const std::vector<int> cycle1 = {8, 9, 9, 9, 9, 18, 9, 9, 9, 9};
    EXPECT_TRUE(std::equal(cycle1.begin(), cycle1.end(), req.begin()));
    auto frames = Frames();
    // Block requests: (0, master), (64, master), (0, slave), (64, slave).
    EXPECT_EQ(frames[2].index, 0);
    EXPECT_EQ(frames[3].index, 64);
    EXPECT_EQ(frames[4].index, 0);
    EXPECT_EQ((frames[4].bytes[6] << 8) | frames[4].bytes[7], 1);

    EXPECT_TRUE(std::any_of(adcbufA, adcbufA + MAXPOINT, [](uint16_t v) { return v > 0; }));
    EXPECT_EQ(hp.plots(pPA, PA_GRAPHVIDEOMASTER).size(), 2u);
    EXPECT_TRUE(hp.comCallbackInstalled(1));
    EXPECT_EQ(video_flag, 0);
}

TEST_F(DisplayRun, VideoKeepsControlsDimmedUntilStopCommits) {
    pair.pullCable();
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));  // first request times out
    EXPECT_EQ(stop_flag, 1);
    for (int c : {PA_BTNRUN, PA_BTNVIDEO, PA_BUTTONTEACH, PA_BTNSEND, PA_RBTRAM})
        EXPECT_TRUE(Dimmed(pPA, c)) << c;
    EXPECT_TRUE(hp.comCallbackInstalled(1));
    ASSERT_TRUE(hp.press(pPA, PA_BTNSTOP));
    for (int c : {PA_BTNRUN, PA_BTNVIDEO, PA_BUTTONTEACH, PA_BTNSEND, PA_RBTRAM})
        EXPECT_FALSE(Dimmed(pPA, c)) << c;
}

TEST_F(DisplayRun, StopWhileABlockIsAwaitedEndsTheVideoLoopAtOnce) {
    Inject(Fault::NoReply, 9);
    double stopAt = 0;
    hp.after(0.5, [&] {
        stopAt = hp.now();
        hp.press(pPA, PA_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pPA, PA_BTNVIDEO));
    EXPECT_LT(hp.now() - stopAt, 0.01);
    EXPECT_EQ(Status(), "RS232 data-transfer stopped!");
    EXPECT_TRUE(hp.comCallbackInstalled(1));
}

TEST_F(DisplayRun, RightClickTogglesTheButtonHelpNote) {
    ASSERT_TRUE(hp.rightClick(pPA, PA_BTNVIDEO));
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_VISIBLE), 1);
    EXPECT_EQ(hp.textBoxLines(pPA, PA_HELPTEXT1)[0], "VIDEO-BUTTON:");
    Rect r;
    GetCtrlBoundingRect(pPA, PA_BTNVIDEO, &r.top, &r.left, &r.height, &r.width);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_LEFT), r.left + r.width + 10);
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_TOP), r.top - 20);
    ASSERT_TRUE(hp.rightClick(pPA, PA_BTNVIDEO));
    EXPECT_EQ(hp.attr(pPA, PA_HELPTEXT1, ATTR_VISIBLE), 0);
    EXPECT_TRUE(hp.written(1).empty());  // a right click sends nothing
}

}  // namespace
