// RUN and VIDEO on the touch face against the simulated sensor pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "touch_fixture.h"

namespace {

class TouchLoops : public TouchStation {};

TEST_F(TouchLoops, RunWithNoPageToggleOnShowsTheNumericPage) {
    for (int t : {TSD_TTOGG_NUM, TSD_TTOGG_GRAPH, TSD_TTOGG_PARA0}) SetCtrlVal(pTSD, t, 0);
    HidePanel(pTNum);
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_EQ(Int(pTSD, TSD_TTOGG_NUM), 1);
    EXPECT_TRUE(Shown(pTNum));
    EXPECT_FALSE(Shown(pTMval));
    // The large value shows the last reply in mm.
    EXPECT_DOUBLE_EQ(Value(pTNum, TNUM_TEXTMEASVALUE), umValue / 1000.0);
    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");
}

// Payload words of a written frame, high byte first.
std::vector<int> Payload(const std::vector<uint8_t>& frame) {
    std::vector<int> words;
    for (size_t i = 6; i + 1 < frame.size(); i += 2)
        words.push_back((frame[i] << 8) | frame[i + 1]);
    return words;
}

// Marks the payload buffer so a request that carries it is told from one that does not.
std::vector<int> MarkPayloadBuffer() {
    std::vector<int> words;
    for (int i = 0; i < 16; ++i) {
        pp[i] = static_cast<uint16_t>(0x1100 + i);
        if (i < 15) words.push_back(pp[i]);
    }
    return words;
}

TEST_F(TouchLoops, FirstRequestCarriesTheBufferAndTheRestAnAllZeroPayloadAndAlternate) {
    parameter.PARA0.umSetpoint = 70000;  // the desktop would send it along
    const std::vector<int> marked = MarkPayloadBuffer();
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    int expected = 8;
    int n = 0;
    for (const auto& w : hp.written(1)) {
        const int cmd = (w.bytes[2] << 8) | w.bytes[3];
        if (cmd == 0) continue;
        EXPECT_EQ(cmd, expected) << n;
        expected = expected == 8 ? 18 : 8;
        if (n == 0)
            EXPECT_EQ(Payload(w.bytes), marked);
        else
            EXPECT_EQ(Payload(w.bytes), std::vector<int>(15, 0)) << n;
        ++n;
    }
    EXPECT_GT(n, 10);
}

// A reply with another command word answers none of the loop's requests: the touch RUN
// asks again at once, as the desktop RUN does, instead of sitting out the silence limit.
TEST_F(TouchLoops, UnexpectedReplyHasTheRequestSentAgainAtOnce) {
    kvexsim::FaultSpec wrong;
    wrong.kind = kvexsim::Fault::WrongCommand;
    wrong.command = 18;
    wrong.count = 1;  // the first 18 is answered as 19
    pair.injectFault(wrong);
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");  // STOP, not the time-out
    const std::vector<int> req = Requests();
    ASSERT_GT(req.size(), 10u);
    const std::vector<int> start = {8, 18, 18, 8, 18};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), req.begin()));
    for (size_t i = 3; i < req.size(); ++i) EXPECT_EQ(req[i], i % 2 ? 8 : 18) << i;
    // The repeat carries the same all-zero payload as the request it repeats.
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& w : hp.written(1))
        if (((w.bytes[2] << 8) | w.bytes[3]) != 0) frames.push_back(w.bytes);
    EXPECT_EQ(frames[2], frames[1]);
}

TEST_F(TouchLoops, VideoMeasurementRequestsCarryTheBufferAsLeft) {
    const std::vector<int> marked = MarkPayloadBuffer();
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNVIDEO));
    std::vector<std::vector<int>> measurement;
    for (const auto& w : hp.written(1)) {
        const int cmd = (w.bytes[2] << 8) | w.bytes[3];
        if (cmd == 8 || cmd == 18) measurement.push_back(Payload(w.bytes));
    }
    ASSERT_GE(measurement.size(), 3u);
    EXPECT_EQ(measurement[0], marked);
    // Later cycles carry the previous measurement reply, which the sensor fills.
    for (size_t i = 1; i < measurement.size(); ++i)
        EXPECT_NE(measurement[i], std::vector<int>(15, 0)) << i;
}

TEST_F(TouchLoops, ActivityMarksFollowEachRequestInOrder) {
    std::vector<std::string> seen;
    Every(0.001, [&] {
        const std::string s = TouchStatus();
        if (s.rfind("Reqest RS232-data ", 0) == 0 && (seen.empty() || seen.back() != s))
            seen.push_back(s);
        return stop_flag == 0 || hp.now() < 0.1;
    });
    hp.after(1.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    ASSERT_GE(seen.size(), 8u);
    const char* marks[] = {"-->", "<--", "<-", "->"};
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], std::string("Reqest RS232-data ") + marks[i % 4]) << i;
}

TEST_F(TouchLoops, RunWithTheRecorderActiveTakesOneSamplePerTickBetweenRequests) {
    StartRecorder(false);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));  // the group is enabled again
    hp.clearWritten(1);
    int greenDuringRun = 0;
    hp.after(2.5, [&] { greenDuringRun = LedColour(pTSD, TSD_LEDREC); });
    hp.after(5.5, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    const std::vector<int> req = Requests();
    const int n19 = static_cast<int>(std::count(req.begin(), req.end(), 19));
    EXPECT_EQ(n19, 5);
    EXPECT_EQ(recidx, n19);
    EXPECT_EQ(greenDuringRun, kTouchActive);
    // Each recorder request sits between measurement requests, and the one after it is 8.
    for (size_t i = 0; i + 1 < req.size(); ++i)
        if (req[i] == 19) {
            EXPECT_EQ(req[i + 1], 8) << i;
        }
    EXPECT_NE(req.front(), 19);
    EXPECT_EQ(RecLine(1), "DATA VALID");
    EXPECT_EQ(RecLine(2), "SAMPLES: 5");
    // The timer itself never wrote while the loop ran: exactly one frame per reply.
    EXPECT_EQ(tmrirq_flag, 0);
}

TEST_F(TouchLoops, StopWhileARecorderRequestIsOnItsWayStillStoresItsSample) {
    StartRecorder(false);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));
    hp.clearWritten(1);
    // STOP lands right after the third recorder request left, before its reply is in.
    Every(0.001, [&] {
        const std::vector<int> req = Requests();
        if (std::count(req.begin(), req.end(), 19) < 3 || req.back() != 19) return true;
        hp.press(pTSD, TSD_BTNSTOP);
        return false;
    });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    const std::vector<int> req = Requests();
    ASSERT_EQ(req.back(), 19);
    EXPECT_EQ(recidx, 3);
    EXPECT_EQ(RecLine(2), "SAMPLES: 3");

    // Its reply was taken: the next transaction gets its own answer.
    hp.clearWritten(1);
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNGET));
    EXPECT_EQ(timeout_flag, 0);
}

TEST_F(TouchLoops, PulledCableDuringRunWithTheRecorderRestoresIdleWithRedMarks) {
    StartRecorder(false);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));
    hp.after(1.5, [&] { pair.pullCable(); });
    const double start = hp.now();
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));  // ends by itself
    EXPECT_NEAR(hp.now() - start, 1.5 + 4.0, 0.2);
    EXPECT_EQ(TouchStatus(), "RS232 data-transfer stopped!");
    EXPECT_EQ(static_cast<int>(hp.attr(pTSD, TSD_STATUS, ATTR_FRAME_COLOR)), kTouchAlarm);
    EXPECT_EQ(LedColour(pTSD, TSD_LEDREC), kTouchAlarm);
    EXPECT_EQ(LedColour(pTRec, TREC_LEDREC), kTouchAlarm);
    for (int c : {TSD_BTNRUN, TSD_BTNVIDEO, TSD_BTNGET}) EXPECT_FALSE(Dimmed(pTSD, c)) << c;
    EXPECT_EQ(RunColour(), kTouchButtonRest);
    EXPECT_EQ(timeout_flag, 1);

    // The recorder is stalled: its ticks request nothing.
    hp.clearWritten(1);
    hp.runFor(3.0);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TouchLoops, VideoSwitchesAllTogglesOffAndShowsTheVideoPageWithTheStrip) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_CONNECT));
    bool video = false, strip = false, num = true;
    int toggles = -1;
    bool runDimmed = false, stopEnabled = false;
    hp.after(1.0, [&] {
        video = Shown(pTVideo);
        strip = Shown(pTMval);
        num = Shown(pTNum);
        toggles = 0;
        for (int t : {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2, TSD_TTOGG_NUM,
                      TSD_TTOGG_GRAPH, TSD_TTOGG_RECORDER, TSD_TTOGG_CONNECT})
            toggles += Int(pTSD, t);
        runDimmed = Dimmed(pTSD, TSD_BTNRUN);
        stopEnabled = !Dimmed(pTSD, TSD_BTNSTOP);
        hp.press(pTSD, TSD_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNVIDEO));
    EXPECT_TRUE(video);
    EXPECT_TRUE(strip);
    EXPECT_FALSE(num);
    EXPECT_EQ(toggles, 0);
    EXPECT_TRUE(runDimmed);
    EXPECT_TRUE(stopEnabled);
    EXPECT_FALSE(Shown(pTConn));
    // Video requests went out: blocks (command 9) after each measurement request.
    EXPECT_GT(CountCommand(9), 4);
    EXPECT_FALSE(hp.plots(pTVideo, TVIDEO_GRAPHVIDEOMASTER).empty());
}

TEST_F(TouchLoops, FirstRequestUnansweredLeavesTheButtonsForStop) {
    pair.pullCable();
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(TouchStatus(), "Timeout RS232-Line!");
    EXPECT_TRUE(Dimmed(pTSD, TSD_BTNRUN));
    EXPECT_EQ(RunColour(), kTouchActive);
}

}  // namespace
