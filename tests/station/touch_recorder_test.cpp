// The touch face's timer recorder against the simulated sensor pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "link/link_counters.h"
#include "link/reconnect_rule.h"
#include "touch_fixture.h"

namespace {

using kvexsim::Fault;
using kvexsim::FaultSpec;

class TouchRecorder : public TouchStation {
protected:
    int DataLines(const std::string& path) const {
        int n = 0;
        for (const std::string& l : Lines(ReadFile(path)))
            if (!l.empty() && (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-')) ++n;
        return n;
    }
    int Requests19() const { return CountCommand(19); }
    // Data lines and reconnect markers of a recorder file.
    struct Shape {
        int markers = 0, data = 0, dataBeforeMarker = -1;
    };
    Shape ShapeOf(const std::string& path) const {
        Shape shape;
        for (const std::string& l : Lines(ReadFile(path))) {
            if (l.rfind("RECONNECTED:\t", 0) == 0) {
                ++shape.markers;
                shape.dataBeforeMarker = shape.data;
            } else if (!l.empty() &&
                       (std::isdigit(static_cast<unsigned char>(l[0])) || l[0] == '-')) {
                ++shape.data;
            }
        }
        return shape;
    }
    int LineChecks() const { return CountCommand(5); }
};

TEST_F(TouchRecorder, IntervalsSummingBelowOneSecondBecomeOne) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
    SetCtrlVal(pTRec, TREC_RBTOUTFILE, 0);
    SetCtrlVal(pTRec, TREC_NUMINCTIME, 0.0);
    SetCtrlVal(pTRec, TREC_NUMINCTIMEADD, 0.0);
    ASSERT_TRUE(hp.press(pTRec, TREC_TBTN_TSDSTARTRECORD));
    EXPECT_DOUBLE_EQ(incTIME, 1.0);
    EXPECT_DOUBLE_EQ(Value(pTRec, TREC_NUMINCTIME), 1.0);
    EXPECT_DOUBLE_EQ(hp.attr(pTRec, TREC_TIMER1INTERRUPT, ATTR_INTERVAL), 1.0);
    EXPECT_EQ(RecLine(0), "RECORDER ACTIVE");
    EXPECT_EQ(RecLine(3).rfind("START-DATE: ", 0), 0u);
    EXPECT_TRUE(Dimmed(pTRec, TREC_TBTN_TSDSTARTRECORD));
    EXPECT_TRUE(Dimmed(pTRec, TREC_NUMINCTIME));
    EXPECT_EQ(TouchStatus(), "Recorder active!");

    hp.runFor(3.5);
    EXPECT_EQ(recidx, 3);
    EXPECT_EQ(Requests19(), 3);
}

TEST_F(TouchRecorder, WithoutOutputFileSamplesAreCountedAndChartedOnly) {
    std::filesystem::remove(rec_fname);
    StartRecorder(false);
    hp.runFor(3.5);
    EXPECT_EQ(recidx, 3);
    EXPECT_EQ(RecLine(2), "SAMPLES: 3");
    EXPECT_FALSE(std::filesystem::exists(rec_fname));
    // The chart's value trace ends with the last sample.
    const std::vector<double> trace = hp.stripData(pTRec, TREC_STRIPCHART, 2);
    ASSERT_FALSE(trace.empty());
    EXPECT_DOUBLE_EQ(trace.back(), umValue / 1000.0);
    EXPECT_EQ(Text(pTRec, TREC_TEXTNEWTIME), szRectime[100]);
    EXPECT_FALSE(szRectime[100].empty());
}

TEST_F(TouchRecorder, WithOutputFileTheTouchHeaderAndOneLinePerSampleAreWritten) {
    std::filesystem::remove(rec_fname);
    StartRecorder(true);
    hp.runFor(2.5);
    const std::string text = ReadFile(rec_fname);
    EXPECT_NE(text.find("Time-Increment[s]:\t1.0"), std::string::npos);
    EXPECT_EQ(text.find("Number of Samples"), std::string::npos);
    EXPECT_EQ(DataLines(rec_fname), 2);
    EXPECT_EQ(recidx, 2);
}

TEST_F(TouchRecorder, ExistingFileDeclinedRecordsNothing) {
    { std::ofstream(rec_fname) << "keep me\n"; }
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
    SetCtrlVal(pTRec, TREC_RBTOUTFILE, 1);
    ASSERT_TRUE(hp.press(pTRec, TREC_TBTN_TSDSTARTRECORD));
    ASSERT_FALSE(hp.popups().empty());
    EXPECT_EQ(hp.popups().back().title, "ATTENTION !");
    EXPECT_EQ(hp.popups().back().question, "File already exist - overwrite ?");
    EXPECT_EQ(tmr_flag, 0);
    hp.runFor(3.0);
    EXPECT_EQ(Requests19(), 0);
    EXPECT_EQ(ReadFile(rec_fname), "keep me\n");
    EXPECT_FALSE(Dimmed(pTRec, TREC_TBTN_TSDSTARTRECORD));  // ready for another try
}

TEST_F(TouchRecorder, AfterThirtyThousandSamplesTheCountAndTheFileStop) {
    std::filesystem::remove(rec_fname);
    StartRecorder(true);
    hp.runFor(1.5);
    ASSERT_EQ(recidx, 1);
    recidx = kRecorderMaxSamples - 1;
    hp.runFor(3.0);
    EXPECT_EQ(recidx, kRecorderMaxSamples);
    EXPECT_EQ(DataLines(rec_fname), 2);  // the first and the 30000th
    EXPECT_EQ(Requests19(), 4);          // the ticks still ask
    EXPECT_EQ(RecLine(1), "DATA VALID");
    EXPECT_EQ(RecLine(2), "SAMPLES: 30000");
}

TEST_F(TouchRecorder, SilentSensorStallsTheRecorderUntilItIsStartedAgain) {
    StartRecorder(false);
    pair.pullCable();
    hp.runFor(1.0 + TIMEOUT + 0.5);
    EXPECT_EQ(RecLine(1), "TIMEOUT RS232");
    EXPECT_EQ(timeout_flag, 1);
    const int asked = Requests19();
    EXPECT_EQ(asked, 1);
    hp.runFor(3.0);
    EXPECT_EQ(Requests19(), asked);  // stalled: no more requests
    EXPECT_EQ(LedColour(pTSD, TSD_LEDREC), kTouchAlarm);
    EXPECT_EQ(LedColour(pTRec, TREC_LEDREC), kTouchAlarm);

    pair.plugCable();
    hp.runFor(2.0);
    EXPECT_EQ(Requests19(), asked);  // still stalled after the line is back
    ASSERT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));
    EXPECT_EQ(TouchStatus(), "Recorder stopped!");
    ASSERT_TRUE(hp.press(pTRec, TREC_TBTN_TSDSTARTRECORD));
    EXPECT_EQ(recidx, 0);
    hp.runFor(2.5);
    EXPECT_EQ(recidx, 2);
    EXPECT_EQ(RecLine(1), "DATA VALID");
}

TEST_F(TouchRecorder, TickDuringVideoOnlyRaisesTheRequestFlag) {
    StartRecorder(false);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));
    hp.clearWritten(1);
    int flagDuringVideo = 0;
    hp.after(2.5, [&] {
        flagDuringVideo = tmrirq_flag;
        hp.press(pTSD, TSD_BTNSTOP);
    });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNVIDEO));
    EXPECT_EQ(flagDuringVideo, 1);
    EXPECT_EQ(Requests19(), 0);
    EXPECT_EQ(recidx, 0);
    hp.runFor(1.0);  // the next tick outside the loop fetches it
    EXPECT_EQ(Requests19(), 1);
    EXPECT_EQ(recidx, 1);
    EXPECT_EQ(tmrirq_flag, 0);
}

TEST_F(TouchRecorder, TickWhileTheOwnRequestWaitsStartsNoSecondOne) {
    StartRecorder(false);
    pair.injectFault(FaultSpec{Fault::LateReply, 19, 1, 1.5});
    // A second tick lands in the middle of the first one's wait.
    hp.after(1.5, [&] { hp.sendEvent(pTRec, TREC_TIMER1INTERRUPT, EVENT_TIMER_TICK); });
    hp.runFor(2.8);
    EXPECT_EQ(Requests19(), 1);
    EXPECT_EQ(recidx, 1);
}

TEST_F(TouchRecorder, LinesThatCannotBeWrittenAreCountedAndTheRecordingGoesOn) {
    const std::string dir = projectDir + "/gone";
    std::filesystem::create_directories(dir);
    rec_fname = dir + "/rec.dat";
    StartRecorder(true);
    hp.runFor(1.5);
    ASSERT_EQ(recidx, 1);
    std::filesystem::remove_all(dir);  // the folder goes away under the recording
    hp.runFor(2.0);
    EXPECT_EQ(recidx, 3);  // the samples still count
    EXPECT_EQ(tmr_flag, 1);
    EXPECT_EQ(hp.attr(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED), 1);
    EXPECT_EQ(RecLine(0), "RECORDER ACTIVE");
    EXPECT_EQ(RecLine(1), "2 lines not written");
    EXPECT_EQ(RecLine(2), "SAMPLES: 3");
    EXPECT_EQ(TouchStatus(), std::string("2 lines not written: ") + std::strerror(ENOENT));

    // Room again: the next lines arrive and the stop keeps the count of lost ones.
    std::filesystem::create_directories(dir);
    hp.runFor(1.0);
    EXPECT_EQ(recidx, 4);
    EXPECT_EQ(DataLines(rec_fname), 1);
    ASSERT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));
    EXPECT_EQ(RecLine(0), "RECORDER STOPPED");
    EXPECT_EQ(RecLine(1), "2 lines not written");
    EXPECT_EQ(Requests19(), 4);
}

TEST_F(TouchRecorder, AHeaderThatCannotBeWrittenDoesNotStopTheStart) {
    rec_fname = projectDir + "/no-such-folder/rec.dat";
    StartRecorder(true);
    EXPECT_EQ(RecLine(1), "9 lines not written");
    EXPECT_EQ(TouchStatus(), std::string("9 lines not written: ") + std::strerror(ENOENT));
    hp.runFor(2.5);
    EXPECT_EQ(recidx, 2);
    EXPECT_EQ(RecLine(1), "11 lines not written");
}

TEST_F(TouchRecorder, ASampleOnItsWayWhenStopLandsIsStillWritten) {
    std::filesystem::remove(rec_fname);
    StartRecorder(true);
    pair.injectFault(FaultSpec{Fault::LateReply, 19, 1, 1.0});
    // The first tick (at 1 s) waits a second for its reply; STOP comes in between.
    hp.after(1.5, [&] { hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD); });
    hp.runFor(3.0);
    EXPECT_EQ(tmr_flag, 0);
    EXPECT_EQ(Requests19(), 1);
    EXPECT_EQ(recidx, 1);
    EXPECT_EQ(DataLines(rec_fname), 1);
    EXPECT_EQ(RecLine(0), "RECORDER STOPPED");
    EXPECT_EQ(RecLine(1), "");
    EXPECT_EQ(RecLine(2), "SAMPLES: 1");
}

// The timer's exchange is judged by the receive path: junk behind a good reply does not
// cost the sample, a torn reply or another command's frame is no sample and no silence
// (the next tick asks again), and each is counted as its kind of bad frame.
TEST_F(TouchRecorder, AFaultyReplyIsJudgedByTheReceivePath) {
    const struct {
        const char* name;
        Fault fault;
        BadFrame counted;
        const char* afterFirstTick;
        int samples;  // after the ticks at 1, 2, 3 and 4 s (those during a wait are dropped)
    } cases[] = {
        {"long frame", Fault::LongFrame, BadFrame::Long, "WRITE DATA...", 4},  // its line went out
        {"torn frame", Fault::ShortFrame, BadFrame::Short, "NO DATA RECEIVED", 1},
        {"wrong command", Fault::WrongCommand, BadFrame::WrongCommand, "NO DATA RECEIVED", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(rec_fname);
        ResetLinkCounters();
        hp.clearWritten(1);
        StartRecorder(true);
        pair.injectFault(FaultSpec{c.fault, 19, 1});
        std::string firstLine1;
        hp.after(3.5, [&] { firstLine1 = RecLine(1); });
        hp.runFor(4.5);
        EXPECT_EQ(firstLine1, c.afterFirstTick);
        EXPECT_EQ(timeout_flag, 0);  // not stalled
        EXPECT_EQ(recidx, c.samples);
        EXPECT_EQ(DataLines(rec_fname), c.samples);
        EXPECT_EQ(ReadLinkCounters().session.bad(c.counted), 1);
        ASSERT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));
    }
}

// With automatic reconnect the timer recorder brings the line back itself and records on
// in the same file: every line taken before the loss is on disk, one marker, the lines
// after it, nothing twice.
TEST_F(TouchRecorder, WithAutoReconnectTheRecordingGoesOnInTheSameFileBehindAMarker) {
    autoreconnect_flag = 1;
    for (const LineLoss& c : kLineLosses) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(rec_fname);
        hp.clearWritten(1);
        StartRecorder(true);
        std::string atLoss;
        int samplesAtLoss = -1;
        hp.after(3.5, [&] {
            atLoss = ReadFile(rec_fname);
            samplesAtLoss = static_cast<int>(recidx);
            LoseLine(c, c.pull ? 7.0 : 1.0);
        });
        hp.runFor(25.0);
        ASSERT_TRUE(hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD));

        ASSERT_EQ(samplesAtLoss, 3);
        EXPECT_GT(LineChecks(), 0);
        const std::string file = ReadFile(rec_fname);
        ASSERT_EQ(file.substr(0, atLoss.size()), atLoss);
        const Shape shape = ShapeOf(rec_fname);
        EXPECT_EQ(shape.markers, 1);
        EXPECT_EQ(shape.dataBeforeMarker, samplesAtLoss);
        EXPECT_EQ(shape.data, static_cast<int>(recidx));  // nothing twice
        EXPECT_GT(shape.data, samplesAtLoss + 5);
        EXPECT_EQ(RecLine(2), "SAMPLES: " + std::to_string(recidx));
    }
}

// A touch RUN takes the recorder's samples; when it brings a lost port back, the file
// marks the gap as well.
TEST_F(TouchRecorder, ATouchRunThatReconnectsMarksTheGapInTheRecording) {
    autoreconnect_flag = 1;
    std::filesystem::remove(rec_fname);
    StartRecorder(true);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_NUM));
    int samplesAtLoss = -1;
    hp.after(3.5, [&] {
        samplesAtLoss = static_cast<int>(recidx);
        LosePortFor(1.0);
    });
    hp.after(15.0, [&] { hp.press(pTSD, TSD_BTNSTOP); });
    ASSERT_TRUE(hp.press(pTSD, TSD_BTNRUN));

    ASSERT_GT(samplesAtLoss, 1);
    const Shape shape = ShapeOf(rec_fname);
    EXPECT_EQ(shape.markers, 1);
    EXPECT_EQ(shape.dataBeforeMarker, samplesAtLoss);
    EXPECT_EQ(shape.data, static_cast<int>(recidx));
    EXPECT_GT(shape.data, samplesAtLoss + 5);
}

// The recording runs while no loop does (stop_flag 1): RUN's STOP has nothing to say
// about its reconnect; only stopping the recording ends the tries.
TEST_F(TouchRecorder, OnlyTheRecordersOwnStopCancelsItsReconnect) {
    autoreconnect_flag = 1;
    StartRecorder(true);
    hp.after(1.5, [&] { LosePortFor(1000.0); });
    hp.after(6.0, [&] { hp.press(pPA, PA_BTNSTOP); });
    std::string tryingAfterRunStop;
    hp.after(9.0, [&] {
        tryingAfterRunStop = TouchStatus();
        hp.press(pTRec, TREC_PICBTN_TSDSTOPRECORD);
    });
    hp.runFor(30.0);

    EXPECT_EQ(tryingAfterRunStop.rfind("sensor line lost - reconnecting, try ", 0), 0u)
        << tryingAfterRunStop;
    EXPECT_EQ(TouchStatus(), "reconnect cancelled");
    EXPECT_EQ(RecLine(0), "RECORDER STOPPED");
    EXPECT_EQ(tmr_flag, 0);
    EXPECT_EQ(stop_flag, 1);  // no loop was started by the tries
    EXPECT_EQ(LineChecks(), 0);
}

TEST_F(TouchRecorder, OutputSwitchOffDimsTheFileControlsAndSaysSo) {
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
    ASSERT_TRUE(hp.press(pTRec, TREC_RBTOUTFILE));  // on -> off
    EXPECT_TRUE(Dimmed(pTRec, TREC_TSD_PICBTNRECFILE));
    EXPECT_EQ(Text(pTRec, TREC_TBOXFILENAME), "No output file selected");
    ASSERT_TRUE(hp.press(pTRec, TREC_RBTOUTFILE));
    EXPECT_FALSE(Dimmed(pTRec, TREC_TSD_PICBTNRECFILE));
    EXPECT_EQ(Text(pTRec, TREC_TBOXFILENAME), rec_fname);
}

TEST_F(TouchRecorder, FileSelectOfAnExistingFileOverwritesItWithAHeader) {
    const std::string path = projectDir + "/old.dat";
    { std::ofstream(path) << "1\t2\t3\t4\t5\t6\t7\t8\r\n"; }
    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, path);
    hp.scriptConfirm(1);
    ASSERT_TRUE(hp.press(pTSD, TSD_TTOGG_RECORDER));
    ASSERT_TRUE(hp.press(pTRec, TREC_TSD_PICBTNRECFILE));
    EXPECT_EQ(rec_fname, path);
    EXPECT_EQ(hp.popups().back().question, "Output-File already exist! - Overwrite ?");
    EXPECT_EQ(DataLines(path), 0);
    EXPECT_EQ(ReadFile(path).rfind("Date:\t", 0), 0u);
    EXPECT_EQ(Text(pTRec, TREC_TBOXFILENAME), path);
}

}  // namespace
