#include "faces/touch/touch_recorder.h"

#include <algorithm>
#include <cstring>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_displays.h"
#include "faces/touch/touch_loops.h"
#include "faces/touch/touch_navigation.h"
#include "files/recorder_file.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/link_events.h"
#include "link/measurement.h"
#include "link/reconnect.h"
#include "platform/platform_dialogs.h"
#include "platform/platform_loop.h"
#include "platform/platform_panels.h"
#include "platform/platform_serial.h"
#include "platform/platform_system.h"

namespace kvex {

std::array<std::string, kRecTimes> szRectime;

namespace {

// The timer's own transaction is waiting (its tick polls events while it waits).
bool recorderBusy = false;
// Counts the start presses, so that a sample still on its way when the recording was
// stopped lands in that recording and not in a new one.
unsigned recordingRun = 0;
// Lines of the present recording that did not reach its file.
RecorderWriteLog writeLog;
// Time-outs in a row of the timer's own exchange.
int timeoutsInARow = 0;

const char* const kFileError = "FILE WRITE ERROR";

void Line(int line, const std::string& text) {
    ReplaceTextBoxLine(pTRec, TREC_TBOXSTATUS, line, text);
}

std::string SamplesText() { return "SAMPLES: " + std::to_string(recidx); }

void EnableTimer(bool on) {
    SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_ENABLED, on ? 1 : 0);
}

// Settings back, start toggle enabled and off: the page is ready for a new start.
void BackToStopped() {
    DimmTSD_RECsettings(0);
    Dim(pTRec, TREC_TBTN_TSDSTARTRECORD, false);
    SetCtrlVal(pTRec, TREC_TBTN_TSDSTARTRECORD, 0);
}

// Lost lines do not end the recording; the status line says how many and why.
void ShowWriteFaults() {
    if (writeLog.linesNotWritten == 0) return;
    Line(1, writeLog.CountText());
    StatusTouch(writeLog.CountText() + ": " + writeLog.firstReason);
}

void UpdateTimeTexts() {
    PushRecorderTime(&szRectime, TimeStr());
    SetCtrlVal(pTRec, TREC_TEXTNEWTIME, szRectime[kRecTimes - 1]);
    SetCtrlVal(pTRec, TREC_TEXTOLDTIME, szRectime[0]);
}

// Counts and stores the current sample; false when the recording is full. A line that
// does not reach the file is counted as lost and the sample still counts.
bool StoreSample(const Sample& sample) {
    if (!CountRecorderSample(&recidx)) return false;
    if (file_flag == 1 && WriteRecorderDataToFile(rec_fname, sample, &writeLog) != 1)
        ShowWriteFaults();
    return true;
}

void RecordSampleFromTimer(const Sample& sample) {
    if (!StoreSample(sample)) return;
    Line(2, SamplesText());
    UpdateTimeTexts();
    PlotTSD_RECGraph(sample);
}

int WriteTouchHeader() { return WriteRecorderHeaderTo(rec_fname, 0, true, incTIME, 0, &writeLog); }

void StartRecording() {
    Dim(pTRec, TREC_TBTN_TSDSTARTRECORD, true);
    EnableTimer(true);
    StatusTouch("Recorder active!");
    tmr_flag = 1;
}

// Nothing is recorded: the page shows the stopped state again.
void AbandonStart() {
    file_flag = 0;
    tmr_flag = 0;
    ShowRecorderIndicators(false);
    ColourRecorderIndicators(kTouchFrameRest);
    Line(0, "RECORDER STOPPED");
    Line(1, "");
    BackToStopped();
}

}  // namespace

int WriteRecorderDataToFile(const std::string& path, const Sample& sample, RecorderWriteLog* log) {
    ReplaceTextBoxLine(pTRec, TREC_TBOXSTATUS, 1, "WRITE DATA...");
    return AppendRecorderSample(path, sample, log);
}

void ResetTouchRecorder() {
    recorderBusy = false;
    timeoutsInARow = 0;
    writeLog = RecorderWriteLog();
    for (auto& t : szRectime) t.clear();
    std::fill(std::begin(arrayREC), std::end(arrayREC), 0.0);
}

void NoteRecorderReconnected() {
    if (tmr_flag != 1) return;
    if (file_flag == 1 && AppendRecorderReconnectMarker(rec_fname, &writeLog) != 1)
        ShowWriteFaults();
    Line(1, "RECONNECTED");
}

void NoteRecorderRequest() { Line(1, "APPEND DATA ..."); }

void RecordSampleFromRunLoop(const Sample& sample) {
    if (tmr_flag != 1) return;
    if (!StoreSample(sample)) return;
    UpdateTimeTexts();
    PlotTSD_RECGraph(sample);
    Line(0, "RECORDER ACTIVE");
    Line(1, writeLog.linesNotWritten == 0 ? "DATA VALID" : writeLog.CountText());
    Line(2, SamplesText());
}

int GetRecorderData(Sample* sample) {
    const uint16_t zero[16] = {};
    switch (RequestRecorderValues(zero, sample).kind) {
        case OutcomeKind::Ok:
            return 1;
        case OutcomeKind::TimedOut:
            timeout_flag = 1;
            return -1;
        default:
            return 0;
    }
}

namespace {

// After a time-out or a lost port: with reconnecting on, the first time-out only lets the
// next tick ask again, and a lost port or a second time-out in a row reopens the line.
// The recording is the operator's to end, so stopping it (or a new one) cancels the tries;
// RUN's STOP has no say here. Once the line is back the file gets the marker line and the
// next tick goes on; every sample before the loss is already in the file.
void AfterTimerLineTrouble(unsigned run) {
    const LineTrouble trouble = CurrentLineTrouble(timeout_flag == 1);
    if (trouble == LineTrouble::None) return;
    if (trouble == LineTrouble::Timeout) ++timeoutsInARow;
    ReconnectCancel cancel;
    cancel.cancelled = [run] { return tmr_flag != 1 || run != recordingRun; };
    cancel.how = "stop the recorder to cancel";
    switch (HandleLineTrouble(trouble, timeoutsInARow, cancel)) {
        case AfterTrouble::End:
        case AfterTrouble::Cancelled:
            return;
        case AfterTrouble::Reconnected:
            timeoutsInARow = 0;
            NoteRecorderReconnected();
            break;
        case AfterTrouble::AskAgain:
            break;
    }
    timeout_flag = 0;  // the next tick asks
    ColourRecorderIndicators(kTouchActive);
}

}  // namespace

int CC_TIMER1interrupt(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) return 0;
    // One transaction at a time: a tick while our own request waits (or the line is
    // being brought back) is dropped.
    if (recorderBusy) return 0;
    if (stop_flag != 1) {
        tmrirq_flag = 1;  // a running loop fetches the sample (or the next tick does)
        return 0;
    }
    if (timeout_flag == 1) {
        ColourRecorderIndicators(kTouchAlarm);
        return 0;
    }
    ColourRecorderIndicators(kTouchActive);
    Line(0, "RECORDER ACTIVE");
    Line(1, "APPEND DATA ...");

    Sample sample;
    const unsigned run = recordingRun;
    recorderBusy = true;
    const int r = GetRecorderData(&sample);
    // STOP may have landed while the request waited: the stopped page keeps its texts,
    // but the sample was taken within the recording and is stored in it.
    const bool stillRecording = tmr_flag == 1;
    if (r == -1) {
        if (stillRecording) Line(1, "TIMEOUT RS232");
        timeout_flag = 1;
    } else if (r == 0) {
        if (stillRecording) Line(1, "NO DATA RECEIVED");
    } else if (run == recordingRun) {
        if (stillRecording) Line(1, "DATA VALID");
        RecordSampleFromTimer(sample);
        if (!stillRecording) Line(1, writeLog.CountText());
    }
    if (r != -1) timeoutsInARow = 0;
    if (stillRecording && run == recordingRun) AfterTimerLineTrouble(run);
    recorderBusy = false;
    tmrirq_flag = 0;
    return 0;
}

int CC_TBTN_TSDStartRecord(int, int, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK: {
            recidx = 0;
            timeout_flag = 0;
            timeoutsInARow = 0;
            ++recordingRun;
            writeLog = RecorderWriteLog();
            double inc = 0, extra = 0;
            GetCtrlVal(pTRec, TREC_NUMINCTIME, &inc);
            GetCtrlVal(pTRec, TREC_NUMINCTIMEADD, &extra);
            const RecorderInterval iv = RecorderIntervalOf(inc, extra);
            incTIME = iv.seconds;
            if (iv.raised) SetCtrlVal(pTRec, TREC_NUMINCTIME, 1.0);
            SetCtrlAttribute(pTRec, TREC_TIMER1INTERRUPT, ATTR_INTERVAL, incTIME);
            Line(0, "RECORDER ACTIVE");
            Line(1, "APPEND DATA ...");
            Line(2, "");
            Line(3, "START-DATE: " + DateStr());
            Line(4, "START-TIME: " + TimeStr());
            ShowRecorderIndicators(true);
            ColourRecorderIndicators(kTouchActive);
            DimmTSD_RECsettings(1);
            break;
        }
        case EVENT_COMMIT: {
            if (ReadInt(pTRec, TREC_RBTOUTFILE) == 0) {
                file_flag = 0;
                StartRecording();
                break;
            }
            long size = 0;
            if (GetFileInfo(rec_fname, &size) == 1) {
                if (!ConfirmPopup("ATTENTION !", "File already exist - overwrite ?")) {
                    AbandonStart();
                    break;
                }
                DeleteFile(rec_fname);
            }
            file_flag = 1;
            // A header that cannot be written is counted as lost; recording goes on.
            WriteTouchHeader();
            StartRecording();
            ShowWriteFaults();
            break;
        }
    }
    return 0;
}

int CC_PICBTN_TSDStopRecord(int, int, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            tmr_flag = 0;
            EnableTimer(false);
            SetCtrlAttribute(pTSD, TSD_TTOGG_RECORDER, ATTR_ON_COLOR, kTouchFrameRest);
            SetCtrlAttribute(pTSD, TSD_TTOGG_RECORDER, ATTR_OFF_COLOR, kTouchFrameRest);
            ShowRecorderIndicators(false);
            ColourRecorderIndicators(kTouchFrameRest);
            break;
        case EVENT_COMMIT:
            Line(0, "RECORDER STOPPED");
            Line(1, writeLog.CountText());
            Line(2, SamplesText());
            DimmTSD_RECsettings(0);
            for (int c : {PA_BTNRUN, PA_BTNVIDEO, PA_BUTTONTEACH, PA_BUTTONRESET})
                Dim(pPA, c, false);
            BackToStopped();
            StatusTouch("Recorder stopped!");
            Delay(0.1);
            break;
    }
    return 0;
}

int CC_TSD_PICBTNrecfile(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    std::string path;
    const int chosen = FileSelectPopup(GetProjectDir(), "RECORD.DAT", "*.dat",
                                       "K-VEX-MS-Series Recorder-File:", VAL_OK_BUTTON, &path);
    if (chosen == VAL_NO_FILE_SELECTED || path.empty()) return 0;
    rec_fname = path;
    if (chosen == VAL_EXISTING_FILE_SELECTED) {
        if (!ConfirmPopup("ATTENTION!", "Output-File already exist! - Overwrite ?")) return 0;
        DeleteFile(rec_fname);
        if (WriteTouchHeader() != 1) {
            Line(1, kFileError);
            StatusTouch("Recorder file not written!");
        }
    }
    ResetTextBox(pTRec, TREC_TBOXFILENAME, rec_fname);
    return 0;
}

int CC_RBToutfile(int, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    const bool on = ReadInt(pTRec, control) != 0;
    Dim(pTRec, TREC_TSD_PICBTNRECFILE, !on);
    Dim(pTRec, TREC_TBOXFILENAME, !on);
    ResetTextBox(pTRec, TREC_TBOXFILENAME, on ? rec_fname : "No output file selected");
    return 0;
}

}  // namespace kvex
