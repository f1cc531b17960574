#include "faces/desktop/desktop_recorder.h"

#include <cmath>
#include <string>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/bar_graph.h"
#include "faces/common/ui_helpers.h"
#include "faces/desktop/calibration_panel.h"
#include "files/recorder_file.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "link/reconnect.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

namespace {

constexpr double kCollectInterval = 0.1;  // non-polled modes
constexpr uint16_t kRecordRequest = Code(Command::RecorderValues);
constexpr int kRecBusyBg = 0x008000;
constexpr int kRecDoneBg = 0xE0E0E0;
constexpr int kRecDoneText = 0x0000FF;
constexpr int kRecErrorBg = 0xFF0000;

const char* const kRecFileTitle = "K-VEX-MS-Series Recorder-File:";

int32_t TruncSeconds(double s) {
    if (!(s > 0)) return 0;
    if (s >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(s);
}

void SetRecStatusBox(const std::string& text) { ResetTextBox(pRec, REC_TBOXSTATUS, text); }

void ShowExpectedTime() {
    const double interval = ReadDouble(pRec, REC_NEDITRECTIME);
    const double samples = ReadDouble(pRec, REC_NEDITRECSAMPLES);
    CalcRecTime(TruncSeconds(samples * interval));
}

void EnterRecordingLook() {
    SetCtrlAttribute(pPA, PA_STRIPCHART, ATTR_VISIBLE, 1);
    SetCtrlAttribute(pPA, PA_GRAPH_A, ATTR_VISIBLE, 1);
    SetCtrlAttribute(pPA, PA_GRAPH_B, ATTR_VISIBLE, 1);
    SetCtrlAttribute(pPA, PA_GRAPHVIDEOMASTER, ATTR_VISIBLE, 0);
    SetCtrlAttribute(pPA, PA_GRAPHVIDEOSLAVE, ATTR_VISIBLE, 0);
    Dim(pPA, PA_BTNRUN, true);
    Dim(pPA, PA_BTNVIDEO, true);
    Dim(pPA, PA_BUTTONTEACH, true);
    Dim(pRec, REC_CBTNSTARTRECORD, true);

    SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR, kRecBusyBg);
    SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_COLOR, VAL_WHITE);
    SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BOLD, 1);
    for (int c : {REC_STRDATE, REC_STRTIME, REC_NUMSAMPLE, REC_NUMDAYS, REC_NUMHOURS,
                  REC_NUMMINUTES, REC_NUMSECONDS})
        Dim(pRec, c, false);
    SetCtrlVal(pRec, REC_STRDATE, DateStr());
    SetCtrlVal(pRec, REC_STRTIME, TimeStr());
    SetCtrlVal(pRec, REC_NUMSAMPLE, 0);
}

// Sends the polled request and waits for any reply. The wait is not cut short by
// STOP: a pressed STOP takes effect once the reply came or the time-out passed.
void PollOneSample() {
    FlushBoth(rs232port);
    CopyVarsToPP(0);
    const Frame request = EncodeFrame(kRecordRequest, 0, pp);
    rx_flag = ReplyKind::None;
    const double sent = Timer();
    SendRequest(rs232port, request);
    ReplyWait wait;
    wait.awaited = Awaited::AnyReply;
    wait.since = sent;
    if (AwaitReply(wait) == ReplyKind::None) {
        StatusDesktop("Timeout RS232-Line!");
        stop_flag = kRecTimeout;
        Events().MeasurementTimedOut();
    }
}

// "3 lines not written: No space left on device", or nothing when all lines arrived.
std::string WriteFaultText(const RecorderWriteLog& log) {
    if (log.linesNotWritten == 0) return {};
    return log.CountText() + ": " + log.firstReason;
}

// Takes over a sample reply, shows it and appends its line. A line that does not reach
// the file is counted and the recording goes on.
void TakeSample(int* count, RecorderWriteLog* log) {
    const Sample sample = TakeSampleReply(kRecordRequest);
    PlotVIDEOBarGraph();
    SetRecStatusBox("APPEND TO DATA-FILE");
    // The line holds the values as the fields show them.
    const ParaGeneral& g = parameter.PARA0;
    AppendRecorderSample(rec_fname, ShownSample(sample, g.AnalogOutMode, g.EvalMode, ccdvirtpixel),
                         log);
    ++*count;
    SetCtrlVal(pRec, REC_NUMSAMPLE, *count);
    // With lost lines the count of them and the reason take the room of the greeting.
    if (log->linesNotWritten == 0)
        StatusDesktop("Data-Recorder active!   Sample: " + std::to_string(*count));
    else
        StatusDesktop("Sample: " + std::to_string(*count) + ", " + WriteFaultText(*log));
    rx_flag = ReplyKind::None;
    graph_flag = 0;
    FlushOutQ(rs232port);
}

// A poll that timed out or a port that went away: with reconnecting on, the recording
// goes on in the same file behind a marker line once the line is back (after a first
// time-out it simply asks again). Every sample taken so far is already in the file.
bool GoOnAfterLineTrouble(bool polled, int* timeoutsInARow, RecorderWriteLog* log) {
    const bool timedOut = stop_flag == kRecTimeout;
    const LineTrouble trouble = CurrentLineTrouble(timedOut);
    if (trouble == LineTrouble::None) return false;
    if (timedOut) ++*timeoutsInARow;
    switch (HandleLineTrouble(trouble, *timeoutsInARow)) {
        case AfterTrouble::End:
            return false;
        case AfterTrouble::Cancelled:
            stop_flag = kRecStopped;
            return false;
        case AfterTrouble::Reconnected:
            AppendRecorderReconnectMarker(rec_fname, log);
            *timeoutsInARow = 0;
            rx_flag = ReplyKind::None;
            graph_flag = 0;
            if (!polled) AwaitUnrequested(kRecordRequest);
            break;
        case AfterTrouble::AskAgain:
            break;
    }
    stop_flag = kRecRunning;
    return true;
}

void ShowFinalState(const RecorderWriteLog& log) {
    // A recording that lost lines does not end in a success text: the box says how many
    // beside its state, on red, and the status line why.
    const std::string lost = WriteFaultText(log);
    const std::string boxLoss = lost.empty() ? std::string() : " - " + log.CountText();
    switch (stop_flag) {
        case kRecCompleted:
            if (lost.empty()) {
                SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR, kRecDoneBg);
                SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_COLOR, kRecDoneText);
                SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BOLD, 0);
            } else {
                SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR, kRecErrorBg);
            }
            SetRecStatusBox("RECORDER COMPLETED!" + boxLoss);
            StatusDesktop(lost.empty() ? "Data-Recorder completed successfully!"
                                       : "Recorder completed - " + lost);
            break;
        case kRecTimeout:
            SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR, kRecErrorBg);
            SetRecStatusBox("REC. ERROR-TIMEOUT!" + boxLoss);
            StatusDesktop(lost.empty() ? "Data-Recorder error - rs232 timeout!"
                                       : "Recorder timeout - " + lost);
            break;
        case kRecStopped:
            SetCtrlAttribute(pRec, REC_TBOXSTATUS, ATTR_TEXT_BGCOLOR, kRecErrorBg);
            SetRecStatusBox("RECORDER STOPPED!" + boxLoss);
            StatusDesktop(lost.empty() ? "Data-Recorder stopped!" : "Recorder stopped - " + lost);
            break;
        default:
            break;
    }
}

void RunRecording() {
    EnterRecordingLook();

    const int mode = ReadInt(pRec, REC_RINGRS232MODE);
    const bool polled = mode == 0;
    // A header that does not reach the file is counted like any lost line; the
    // samples may still find room.
    RecorderWriteLog log;
    writeFileHeader(static_cast<uint16_t>(mode), &log);
    FlushBoth(rs232port);
    // The sensor sends its samples unasked in these modes; they answer no request.
    if (!polled) AwaitUnrequested(kRecordRequest);

    incTIME = polled ? ReadDouble(pRec, REC_NEDITRECTIME) : kCollectInterval;
    const int samples = static_cast<uint16_t>(ReadInt(pRec, REC_NEDITRECSAMPLES));

    const double start = Timer();
    double tick = start;
    stop_flag = kRecRunning;
    graph_flag = 0;
    rx_flag = ReplyKind::None;
    int count = 0;
    int timeoutsInARow = 0;

    while (stop_flag == kRecRunning) {
        if (Timer() - tick >= incTIME) {
            tick = Timer();
            if (mode == 0) SetRecStatusBox("RECORDER: RS-232-BUSY");
            if (mode == 1) SetRecStatusBox("WAITING FOR EXT-TRIGG");
            if (polled) PollOneSample();
            if (rx_flag == ReplyKind::RecorderValues) {
                TakeSample(&count, &log);
                timeoutsInARow = 0;
            }
        }
        CalcRecTime(TruncSeconds(Timer() - start));
        if (count >= samples) {
            stop_flag = kRecCompleted;
            break;
        }
        ProcessSystemEvents();
        if (stop_flag != kRecRunning && GoOnAfterLineTrouble(polled, &timeoutsInARow, &log))
            tick = Timer();
    }

    rx_flag = ReplyKind::None;
    graph_flag = 0;
    FlushBoth(rs232port);
    InstallRxCallback();
    ProcessSystemEvents();
    Dim(pPA, PA_BTNRUN, false);
    Dim(pRec, REC_CBTNSTARTRECORD, false);
    Dim(pPA, PA_BUTTONTEACH, false);
    Dim(pPA, PA_BTNVIDEO, false);

    ShowFinalState(log);
    SetActiveCtrl(pPA, PA_BTNSTOP);
}

}  // namespace

int writeFileHeader(uint16_t mode, RecorderWriteLog* log) {
    const bool touch = tsd_flag != 0;
    double interval = incTIME;
    int samples = 32000;  // not written unless the desktop form asks for it
    if (!touch) {
        GetCtrlVal(pRec, REC_NEDITRECTIME, &interval);
        GetCtrlVal(pRec, REC_NEDITRECSAMPLES, &samples);
    }
    return WriteRecorderHeaderTo(rec_fname, mode, touch, interval, static_cast<uint16_t>(samples),
                                 log);
}

void CalcRecTime(int32_t seconds) {
    const RecTime t = SplitRecTime(seconds);
    SetCtrlVal(pRec, REC_NUMDAYS, t.days);
    SetCtrlVal(pRec, REC_NUMHOURS, t.hours);
    SetCtrlVal(pRec, REC_NUMMINUTES, t.minutes);
    SetCtrlVal(pRec, REC_NUMSECONDS, t.seconds);
}

int CC_PICBTNrecfile(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string path;
    const int r =
        FileSelectPopup(proj_dir, "RECORD.DAT", "*.dat", kRecFileTitle, VAL_SAVE_BUTTON, &path);
    if (r == VAL_NO_FILE_SELECTED) return 0;
    rec_fname = path;
    if (r == VAL_EXISTING_FILE_SELECTED) {
        // On no the boxes keep the old name; START asks again for the chosen one.
        if (ConfirmPopup("ATTENTION!", "Output-File already exist! - Overwrite ?") != 1) return 0;
        DeleteFile(rec_fname);
    }
    ResetTextBox(pRec, REC_TBOXFILENAME, rec_fname);
    ResetTextBox(pTRec, TREC_TBOXFILENAME, rec_fname);
    return 0;
}

int CC_NEDITRecTime(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    const double interval = ReadDouble(pRec, REC_NEDITRECTIME);
    if (interval < kRecTimeLimit) ShowExpectedTime();
    if (interval == static_cast<double>(SettingsServiceCode())) RevealCalibServiceControls();
    return 0;
}

int CC_NEDITRecSamples(int, int, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    if (ReadDouble(pRec, REC_NEDITRECSAMPLES) < kRecSamplesLimit) ShowExpectedTime();
    return 0;
}

int CC_CBTNStartRecord(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    long size = 0;
    if (GetFileInfo(rec_fname, &size) == 1) {
        if (ConfirmPopup("ATTENTION !", "File already exist - overwrite ?") != 1) return 0;
        DeleteFile(rec_fname);
    }
    RunRecording();
    return 0;
}

int CC_PICBTNStopRecord(int, int, int event, void*, int, int) {
    if (event == EVENT_LEFT_CLICK) {
        stop_flag = 1;
        WriteDummyFrame(rs232port);
    } else if (event == EVENT_COMMIT) {
        stop_flag = 1;
        Dim(pPA, PA_BTNVIDEO, false);
        Dim(pPA, PA_BTNRUN, false);
        Dim(pPA, PA_BUTTONTEACH, false);
        Dim(pPA, PA_BUTTONRESET, false);
        Dim(pRec, REC_CBTNSTARTRECORD, false);
        Delay(0.1);
    }
    return 0;
}

}  // namespace kvex
