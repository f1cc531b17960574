// The desktop recorder against the simulated sensor pair.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "faces/desktop/desktop_recorder.h"
#include "files/recorder_file.h"
#include "panels_fixture.h"

using namespace kvex;

namespace {

// Runs the desktop recorder against the simulated sensor pair and checks what an operator and a
// reader of the file would find afterwards. A test fills the recorder fields through Configure,
// schedules disturbances with hp.after, then presses the start button; that press returns only
// when the recording has ended, so such callbacks must be queued before it and the checks come
// after it. The results are read from the status box, the status line, the sample counter, the
// frames written to port 1 and the file at rec_fname. Times are those of hp.now(), in seconds.
class Recorder : public PanelStation {
protected:
    // Mode 0 is the polled mode, in which a request with command 19 goes out per sample; the tests
    // for modes 1 and 2 also send the mode to the sensor before they record.
    void Configure(double interval, int samples, int mode = 0) {
        SetCtrlVal(pRec, REC_NEDITRECTIME, interval);
        SetCtrlVal(pRec, REC_NEDITRECSAMPLES, samples);
        SetCtrlVal(pRec, REC_RINGRS232MODE, mode);
    }
    // An empty box yields an empty string, so a comparison fails with a readable message instead
    // of indexing past the end.
    std::string BoxText() const {
        const auto lines = hp.textBoxLines(pRec, REC_TBOXSTATUS);
        return lines.empty() ? std::string() : lines[0];
    }
    std::vector<int> Elapsed() const {
        return {Int(pRec, REC_NUMDAYS), Int(pRec, REC_NUMHOURS), Int(pRec, REC_NUMMINUTES),
                Int(pRec, REC_NUMSECONDS)};
    }
    std::vector<std::string> FileLines() const { return Lines(ReadFile(rec_fname)); }
    // Splits at tabs and keeps empty fields as 0: "12\t\t7" gives 12, 0, 7. Text that is not a
    // number also becomes 0, so a check of the size proves the number of columns, not that they
    // hold numbers.
    static std::vector<long> Columns(const std::string& line) {
        std::vector<long> v;
        size_t pos = 0;
        // The comparison includes pos == size so that a trailing tab still yields its empty last
        // field: "5\t" gives 5 and 0.
        while (pos <= line.size()) {
            const size_t tab = line.find('\t', pos);
            // On the last field tab is npos, and substr cuts the oversized length at the end of
            // the line.
            v.push_back(std::strtol(line.substr(pos, tab - pos).c_str(), nullptr, 10));
            if (tab == std::string::npos) break;
            pos = tab + 1;
        }
        return v;
    }
    static constexpr int kHeaderLines = 10;  // polled mode: with the sample-count line
};

TEST_F(Recorder, ZeroSamplesCompletesAtOnceWithOnlyTheHeader) {
    Configure(0.5, 0);
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "RECORDER COMPLETED!");
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR), 0xE0E0E0);
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_COLOR), 0x0000FF);
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_BOLD), 0);
    EXPECT_EQ(Status(), "Data-Recorder completed successfully!");
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeaderLines));
    EXPECT_EQ(lines.back().substr(0, 3), "MA[");
    EXPECT_EQ(CountCommand(19), 0);
    EXPECT_FALSE(Dimmed(pRec, REC_CBTNSTARTRECORD));
    EXPECT_FALSE(Dimmed(pPA, PA_BTNRUN));
    EXPECT_EQ(hp.activeCtrl(pPA), PA_BTNSTOP);
}

// Expected time is samples times interval, split into days, hours, minutes and seconds. An
// interval of 3600 or a count of 32000 leaves the last result standing.
TEST_F(Recorder, ExpectedTimeIsShownOnlyBelowTheLimits) {
    Configure(0.5, 0);
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECSAMPLES, 100));
    EXPECT_EQ(Elapsed(), std::vector<int>({0, 0, 0, 50}));
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 3600));
    EXPECT_EQ(Elapsed(), std::vector<int>({0, 0, 0, 50}));  // at the limit: unchanged
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECTIME, 2));
    // 100 samples at 2 s are 200 s, which is 3 min 20 s.
    EXPECT_EQ(Elapsed(), std::vector<int>({0, 0, 3, 20}));
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECSAMPLES, 32000));
    EXPECT_EQ(Elapsed(), std::vector<int>({0, 0, 3, 20}));
    ASSERT_TRUE(hp.enterValue(pRec, REC_NEDITRECSAMPLES, 31999));
    // 31999 samples at 2 s are 63998 s: 17 h take 61200, 46 min take 2760, and 38 s remain.
    EXPECT_EQ(Elapsed(), std::vector<int>({0, 17, 46, 38}));
}

TEST_F(Recorder, HundredPolledSamplesAtHalfASecond) {
    // A value set here on purpose, so that the payload check below can recognise it in the
    // request.
    parameter.PARA0.EvalMode = 2;
    Configure(0.5, 100);
    const double start = hp.now();
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    const double took = hp.now() - start;
    EXPECT_EQ(BoxText(), "RECORDER COMPLETED!");
    EXPECT_EQ(Int(pRec, REC_NUMSAMPLE), 100);
    EXPECT_EQ(CountCommand(19), 100);
    // The first sample is due one interval after the start, lateness is not caught up.
    EXPECT_GE(took, 50.0);
    // Leaves 3 s over 100 samples, about 30 ms each, for the delay that adds up because lateness
    // is not caught up.
    EXPECT_LT(took, 53.0);
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeaderLines + 100));
    EXPECT_EQ(lines[3], "Number of Samples:\t100");
    for (size_t i = kHeaderLines; i < lines.size(); ++i)
        ASSERT_EQ(Columns(lines[i]).size(), 8u) << lines[i];
    // The request carries the general set as payload.
    for (const auto& w : hp.written(1)) {
        // The command is a 16-bit number, high byte first, in bytes 2 and 3; the first payload
        // word follows in bytes 6 and 7. Only the first request is examined.
        if (((w.bytes[2] << 8) | w.bytes[3]) != 19) continue;
        EXPECT_EQ((w.bytes[6] << 8) | w.bytes[7], 2);  // Eval-Mode
        break;
    }
    // The last line holds what the panel shows.
    const auto last = Columns(lines.back());
    EXPECT_EQ(last[0], umValA);
    EXPECT_EQ(last[5], Aval);
    EXPECT_EQ(last[7], Mvalue);
}

TEST_F(Recorder, DecliningTheOverwriteLeavesTheOldFileAndRecordsNothing) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // recorder looks for the file.
    std::ofstream(rec_fname, std::ios::binary) << "OLD\r\n";
    Configure(0.5, 5);
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(ReadFile(rec_fname), "OLD\r\n");
    EXPECT_EQ(CountCommand(19), 0);
    ASSERT_FALSE(hp.popups().empty());
    EXPECT_EQ(hp.popups().back().title, "ATTENTION !");
    EXPECT_EQ(hp.popups().back().question, "File already exist - overwrite ?");

    hp.scriptConfirm(1);
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    // Exactly 15 lines: had the recorder appended to the old file, the OLD line would make it 16.
    EXPECT_EQ(FileLines().size(), static_cast<size_t>(kHeaderLines + 5));
}

TEST_F(Recorder, StopDuringAPolledWaitTakesEffectOnceTheReplyCame) {
    Configure(0.5, 100);
    kvexsim::FaultSpec late;
    late.kind = kvexsim::Fault::LateReply;
    late.command = 19;
    late.lateSeconds = 1.0;
    pair.injectFault(late);
    // The first request goes out at about 0.5 s and its reply is held back by 1 s, so a STOP at
    // 0.8 s lands inside the wait.
    hp.after(0.8, [&] { hp.press(pRec, REC_PICBTNSTOPRECORD); });
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "RECORDER STOPPED!");
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR), 0xFF0000);
    EXPECT_EQ(Status(), "Data-Recorder stopped!");
    EXPECT_EQ(Int(pRec, REC_NUMSAMPLE), 1);  // the late reply was still taken
    EXPECT_EQ(CountCommand(19), 1);
}

TEST_F(Recorder, StopWhileTheLineIsDeadEndsInTheTimeoutState) {
    Configure(0.5, 100);
    hp.after(2.2, [&] { pair.pullCable(); });
    // The sample due at about 2.5 s is already waiting on the dead line when STOP comes, so the
    // time-out decides the final state, not the STOP.
    hp.after(2.8, [&] { hp.press(pRec, REC_PICBTNSTOPRECORD); });
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "REC. ERROR-TIMEOUT!");
}

TEST_F(Recorder, APulledCableEndsInTheTimeoutStateAndKeepsTheSamples) {
    Configure(0.5, 100);
    double pulledAt = 0;
    hp.after(5.2, [&] {
        pulledAt = hp.now();
        pair.pullCable();
    });
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    const double ended = hp.now();
    EXPECT_EQ(BoxText(), "REC. ERROR-TIMEOUT!");
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR), 0xFF0000);
    EXPECT_EQ(Status(), "Data-Recorder error - rs232 timeout!");
    EXPECT_GT(ended - pulledAt, 2.0);
    EXPECT_LT(ended - pulledAt, 3.0);
    const int count = Int(pRec, REC_NUMSAMPLE);
    // About ten samples are due by 5.2 s; one fewer is allowed because the delays add up.
    EXPECT_GE(count, 9);
    EXPECT_EQ(FileLines().size(), static_cast<size_t>(kHeaderLines + count));
}

TEST_F(Recorder, TheMainStopEndsARecording) {
    Configure(0.5, 100);
    hp.after(3.1, [&] { hp.press(pPA, PA_BTNSTOP); });
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "RECORDER STOPPED!");
    EXPECT_LT(Int(pRec, REC_NUMSAMPLE), 100);
}

TEST_F(Recorder, AnalogOutModeOneRecordsTheShownMaximum) {
    parameter.PARA0.AnalogOutMode = 1;
    Configure(0.5, 5);
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeaderLines + 5));
    const auto last = Columns(lines.back());
    EXPECT_EQ(last[2], umMax);
    // The panel value times 1000 is in the unit of the file. Rounding matters, since a product
    // just below a whole number would otherwise be cut to the next lower one.
    EXPECT_EQ(last[2], std::lround(Value(pPA, PA_NUMVALUE) * 1000.0));
}

TEST_F(Recorder, LinesLostToAFullDiskAreCountedAndTheRecordingGoesOn) {
    Configure(0.5, 12);
    const std::string saved = projectDir + "/saved.dat";
    std::string statusWhileFull;
    hp.after(2.2, [&] {
        // The disk fills up: from now on every append fails ...
        ASSERT_EQ(std::rename(rec_fname.c_str(), saved.c_str()), 0);
        // Writes to /dev/full fail with ENOSPC. The swap works by path, so it reaches the recorder
        // only because the file is opened anew for appending. A failing ASSERT in here leaves just
        // the lambda, not the test.
        ASSERT_EQ(::symlink("/dev/full", rec_fname.c_str()), 0);
    });
    // Late enough for a line to have been lost, and still before the disk has room again.
    hp.after(3.4, [&] { statusWhileFull = Status(); });
    hp.after(3.7, [&] {
        // ... until room is made again.
        ASSERT_EQ(::unlink(rec_fname.c_str()), 0);
        ASSERT_EQ(std::rename(saved.c_str(), rec_fname.c_str()), 0);
    });
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));

    EXPECT_EQ(Int(pRec, REC_NUMSAMPLE), 12);
    EXPECT_EQ(CountCommand(19), 12);
    const int written = static_cast<int>(FileLines().size()) - kHeaderLines;
    const int lost = 12 - written;
    // Samples due near 2.5, 3.0 and 3.5 s fall into the full period, so three are expected, with
    // one either way for timing.
    EXPECT_GE(lost, 2);
    EXPECT_LE(lost, 4);
    const std::string reason = std::strerror(ENOSPC);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(statusWhileFull.rfind("Sample: ", 0), 0u) << statusWhileFull;
    EXPECT_NE(statusWhileFull.find("not written: " + reason), std::string::npos) << statusWhileFull;
    // Not a success text: how many lines are missing, and why; the box on red.
    EXPECT_EQ(BoxText(), "RECORDER COMPLETED! - " + std::to_string(lost) + " lines not written");
    EXPECT_EQ(hp.attr(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR), 0xFF0000);
    EXPECT_EQ(Status(),
              "Recorder completed - " + std::to_string(lost) + " lines not written: " + reason);
    // A failed append must not leave part of a line behind, so the surviving lines still have all
    // eight columns.
    const auto lines = FileLines();
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i)
        EXPECT_EQ(Columns(lines[i]).size(), 8u);
}

TEST_F(Recorder, AHeaderThatCannotBeWrittenDoesNotStopTheRecording) {
    Configure(0.5, 3);
    rec_fname = projectDir + "/no-such-folder/RECORD.DAT";
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(Int(pRec, REC_NUMSAMPLE), 3);
    EXPECT_EQ(CountCommand(19), 3);
    // The header lines count as lost too: 10 and 3 samples make 13.
    EXPECT_EQ(Status(), "Recorder completed - " + std::to_string(kHeaderLines + 3) +
                            " lines not written: " + std::strerror(ENOENT));
    EXPECT_EQ(BoxText(),
              "RECORDER COMPLETED! - " + std::to_string(kHeaderLines + 3) + " lines not written");
    EXPECT_FALSE(Dimmed(pRec, REC_CBTNSTARTRECORD));
}

TEST_F(Recorder, UnpolledSamplesAreCollectedWithoutRequests) {
    // The sensor sends by itself once its RS-232 mode is not 0.
    SetCtrlVal(pRec, REC_RINGRS232MODE, 2);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    ASSERT_EQ(parameter.PARA1.RS232Mode, 2);
    // Drops the frames of the SEND above, so the count of command 19 covers the recording alone.
    hp.clearWritten(1);
    Configure(5.0, 5, 2);  // the interval field is not used here
    const double start = hp.now();
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "RECORDER COMPLETED!");
    // Five samples at the 5 s in the field would take 25 s; ending within 2 s shows that the
    // sensor sets the pace. The header still records the 5 s.
    EXPECT_LT(hp.now() - start, 2.0);
    EXPECT_EQ(CountCommand(19), 0);
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeaderLines + 5));
    EXPECT_EQ(lines[2], "Time-Increment[s]:\t" + RecorderIntervalText(5.0));
}

TEST_F(Recorder, ExternalTriggerModeWritesNoSampleCountLine) {
    SetCtrlVal(pRec, REC_RINGRS232MODE, 1);
    ASSERT_TRUE(hp.press(pPA, PA_BTNSEND));
    Configure(0.5, 3, 1);
    ASSERT_TRUE(hp.press(pRec, REC_CBTNSTARTRECORD));
    EXPECT_EQ(BoxText(), "RECORDER COMPLETED!");
    const auto lines = FileLines();
    // Without the sample-count line the header has 9 lines, so the column titles move up to index
    // 8 and 3 samples make 12 lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kHeaderLines - 1 + 3));
    // The interval is written as 0 although the field holds 0.5.
    EXPECT_EQ(lines[2], "Time-Increment[s]:\t" + RecorderIntervalText(0.0));
    EXPECT_EQ(lines[8].substr(0, 3), "MA[");
}

TEST_F(Recorder, TheFileButtonAsksBeforeOverwriting) {
    const std::string chosen = projectDir + "/other.dat";
    std::ofstream(chosen) << "x";
    const std::string before = rec_fname;

    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
    hp.scriptConfirm(0);
    ASSERT_TRUE(hp.press(pRec, REC_PICBTNRECFILE));
    EXPECT_EQ(rec_fname, chosen);
    EXPECT_EQ(hp.textBoxLines(pRec, REC_TBOXFILENAME).at(0), before);
    EXPECT_EQ(hp.popups().back().question, "Output-File already exist! - Overwrite ?");
    EXPECT_EQ(ReadFile(chosen), "x");

    hp.scriptFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
    hp.scriptConfirm(1);
    ASSERT_TRUE(hp.press(pRec, REC_PICBTNRECFILE));
    EXPECT_EQ(hp.textBoxLines(pRec, REC_TBOXFILENAME).at(0), chosen);
    // An accepted choice appears on the touch recorder panel as well as on the desktop one.
    EXPECT_EQ(hp.textBoxLines(pTRec, TREC_TBOXFILENAME).at(0), chosen);
    long size = 0;
    EXPECT_EQ(GetFileInfo(chosen, &size), 0);

    // Cancelling the dialog keeps the file chosen before.
    hp.scriptFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(hp.press(pRec, REC_PICBTNRECFILE));
    EXPECT_EQ(rec_fname, chosen);
}

}  // namespace
