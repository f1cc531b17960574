/*
 * Runs the measuring and video loops of the touch face and sets the controls that mark it as
 * running, timed out or idle. PushTSD_RUN prepares the page and hands a TouchRun to
 * RunMeasurementLoop, which calls back through it; recorder samples branch off to the recorder and
 * the others go to the graphs. The recorder timer and the loop meet in tmrirq_flag, which the
 * timer raises and NextRequest takes down. What the loops dim and colour on the buttons is undone
 * by RestoreTouchIdleState, so a control added to one belongs in the other.
 */
#include "faces/touch/touch_loops.h"

#include <algorithm>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/trend_graph.h"
#include "faces/common/ui_helpers.h"
#include "faces/common/video_graph.h"
#include "faces/touch/touch_displays.h"
#include "faces/touch/touch_navigation.h"
#include "faces/touch/touch_recorder.h"
#include "faces/touch/touch_rules.h"
#include "link/com232.h"
#include "link/command.h"
#include "link/run_loop.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// The numeric toggle wins over the graph toggle. With neither on, as after the recorder page, the
// numeric page is chosen and its toggle is set to match.
void ChooseRunPage() {
    if (ReadInt(pTSD, TSD_TTOGG_NUM)) {
        DisplayPanel(pTNum);
        HidePanel(pTMval);
        HidePanel(pTRec);
    } else if (ReadInt(pTSD, TSD_TTOGG_GRAPH)) {
        DisplayPanel(pTGraph);
        DisplayPanel(pTMval);
        HidePanel(pTRec);
    } else {
        SetCtrlVal(pTSD, TSD_TTOGG_NUM, 1);
        DisplayPanel(pTNum);
        HidePanel(pTMval);
        HidePanel(pTRec);
    }
}

// The touch face sends an all-zero payload and slips a recorder request in after each
// recorder timer tick; the activity mark follows each measurement request.
class TouchRun : public RunLoopFace {
public:
    int NextRequest(int next) override {
        // A tick that came after the recording was stopped asks for nothing.
        if (tmrirq_flag == 1 && tmr_flag != 1) tmrirq_flag = 0;
        if (tmrirq_flag == 0) return next;
        // Taken down before the request is returned, so one tick yields one recorder request;
        // ticks that arrive while the flag is still up merge into one.
        tmrirq_flag = 0;
        NoteRecorderRequest();
        return Code(Command::RecorderValues);
    }
    void Payload(int, uint16_t words[16]) override { std::fill(words, words + 16, 0); }
    void RequestSent(int command) override {
        if (command == Code(Command::RecorderValues)) return;
        activity_ = NextActivityCounter(activity_);
        StatusTouch(ActivityStatus(activity_));
    }
    void SampleTaken(const Sample& sample) override {
        // A recorder reply goes to the recorder alone and returns early, so it does not enter the
        // raw graph.
        if (sample.command == Code(Command::RecorderValues)) {
            RecordSampleFromRunLoop(sample);
            return;
        }
        PlotTSD_RAWGraph(sample);
        PlotTSD_VIDEOBarGraph();
    }
    void Reconnected() override { NoteRecorderReconnected(); }
    void Silent() override {
        StatusTouch("Timeout RS232-Line!");
        SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchAlarm);
        // With stop_flag at 1 the recorder timer would start sending its own requests. Raising
        // timeout_flag as well makes its tick show the alarm colour and ask nothing.
        stop_flag = 1;
        timeout_flag = 1;
    }

private:
    int activity_ = 0;
};

void ShowVideoCycle() {
    PlotVideoCycle(kTouchVideoGraphs);
    PlotTSD_VIDEOBarGraph();
}

}  // namespace

void ColourRecorderIndicators(int colour) {
    for (auto [panel, led] : {std::pair{pTSD, TSD_LEDREC}, {pTRec, TREC_LEDREC}}) {
        // Both the on and the off colour are set, so the indicator shows this colour whatever its
        // value is.
        SetCtrlAttribute(panel, led, ATTR_ON_COLOR, colour);
        SetCtrlAttribute(panel, led, ATTR_OFF_COLOR, colour);
        SetCtrlVal(panel, led, 1);
    }
}

void ShowRecorderIndicators(bool visible) {
    Show(pTSD, TSD_LEDREC, visible);
    Show(pTRec, TREC_LEDREC, visible);
}

void RestoreTouchIdleState() {
    // These are the eight controls PushTSD_VIDEO dims, and the three dimmed by PushTSD_RUN are
    // among them, so one list serves both loops. The status frame is not reset here, which lets an
    // alarm colour outlast the stop.
    for (int c : {TSD_BTNVIDEO, TSD_BTNRUN, TSD_BUTTONTEACH, TSD_BUTTONRESET, TSD_BTNSEND,
                  TSD_BTNGET, TSD_RBTRAM, TSD_RBTEEPROM})
        Dim(pTSD, c, false);
    SetCtrlAttribute(pTSD, TSD_BTNVIDEO, ATTR_CMD_BUTTON_COLOR, kTouchButtonRest);
    SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchButtonRest);
    Show(pTSD, TSD_IDLE, true);
    SetCtrlAttribute(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR, kTouchMeasRest);
    SetCtrlAttribute(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR, kTouchStripRest);
    SetCtrlAttribute(pTMval, TMVAL_NUMMVALUE, ATTR_TEXT_BGCOLOR, kTouchStripRest);
    SwitchTouchLampsOff(true, true);
}

void PushTSD_RUN() {
    SwitchTouchLampsOff(true, false);
    ChooseRunPage();
    if (tmr_flag == 1)
        ColourRecorderIndicators(kTouchActive);
    else
        ShowRecorderIndicators(false);
    Show(pTSD, TSD_IDLE, false);
    SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchFrameRest);
    SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchActive);
    Dim(pTSD, TSD_BTNRUN, true);
    Dim(pTSD, TSD_BTNVIDEO, true);
    Dim(pTSD, TSD_BTNGET, true);
    Show(pTSD, TSD_GRAPH_A, true);
    Show(pTSD, TSD_GRAPH_B, true);
    Show(pTGraph, TGRAPH_TOGGBTNZOOM, true);

    // A time-out left from earlier must not survive into this run: once the loop was stopped
    // normally, the recorder timer would still find it raised and refuse to ask.
    timeout_flag = 0;
    TouchRun face;
    if (RunMeasurementLoop(face) == RunEnd::Silence) {
        // The face returns to rest by itself; the red frame stays.
        TouchStopCommit();
        if (tmr_flag == 1) ColourRecorderIndicators(kTouchAlarm);
    }
}

void PushTSD_VIDEO() {
    for (int t : {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2, TSD_TTOGG_NUM, TSD_TTOGG_GRAPH,
                  TSD_TTOGG_RECORDER, TSD_TTOGG_CONNECT})
        SetCtrlVal(pTSD, t, 0);
    for (int p : {pTNum, pTRec, pTPara0, pTPara1, pTPara2, pTConn}) HidePanel(p);
    DisplayPanel(pTVideo);
    DisplayPanel(pTMval);
    Show(pTSD, TSD_IDLE, false);
    SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchFrameRest);
    SetCtrlAttribute(pTSD, TSD_BTNVIDEO, ATTR_CMD_BUTTON_COLOR, kTouchActive);
    // STOP is missing from this list on purpose of use: it has to stay available while the video
    // loop runs.
    for (int c : {TSD_BTNVIDEO, TSD_BTNRUN, TSD_BUTTONRESET, TSD_BUTTONTEACH, TSD_BTNGET,
                  TSD_BTNSEND, TSD_RBTRAM, TSD_RBTEEPROM})
        Dim(pTSD, c, true);

    RunVideoLoop(ShowVideoCycle);
}

// The numeric and graph toggles are left as they are, because ChooseRunPage reads them to decide
// which page the run shows.
void TouchRunPress() {
    for (int p : {pTPara0, pTPara1, pTPara2, pTConn, pTVideo}) HidePanel(p);
    for (int c : {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2, TSD_TTOGG_CONNECT})
        SetCtrlVal(pTSD, c, 0);
    SetTrendTraceColours(pTGraph, TGRAPH_STRIPCHART);
}

void TouchStopState() {
    RestoreTouchIdleState();
    StatusTouch("RS232 data-transfer stopped!");
}

}  // namespace kvex
