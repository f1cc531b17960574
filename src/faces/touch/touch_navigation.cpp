/*
 * Switches the pages of the touch face, opens the connection overlay, leaves the face and starts
 * or ends the on-screen keyboard. The page toggles work in two stages: the press clears the other
 * toggles and deals with a running loop, and the commit then shows and hides panels. The shared
 * stop_flag and video_flag tell which loop is on, and tsd_flag tells which face a stop has to
 * restore. A RUN loop survives a change between the parameter, numeric and graph pages, while a
 * video loop is stopped by it; the recorder page, the overlay and the exit stop both.
 */
#include "faces/touch/touch_navigation.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/connect_popup.h"
#include "faces/common/run_control.h"
#include "faces/common/ui_helpers.h"
#include "faces/touch/touch_displays.h"
#include "faces/touch/touch_loops.h"
#include "faces/touch/touch_rules.h"
#include "files/settings_file.h"
#include "link/com232.h"
#include "platform/platform_panels.h"
#include "platform/platform_system.h"

namespace kvex {

int pKeyboard = 0;

namespace {

constexpr int kShowNormal = 1;  // window state of the keyboard program

const int kPageToggles[] = {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2,
                            TSD_TTOGG_NUM,   TSD_TTOGG_GRAPH, TSD_TTOGG_RECORDER};

// The connection page and any value outside the enumeration end at pTConn, so a page added to
// TouchPage needs its own case here.
int PanelOf(TouchPage page) {
    switch (page) {
        case TouchPage::Para0:
            return pTPara0;
        case TouchPage::Para1:
            return pTPara1;
        case TouchPage::Para2:
            return pTPara2;
        case TouchPage::Num:
            return pTNum;
        case TouchPage::Graph:
            return pTGraph;
        case TouchPage::Video:
            return pTVideo;
        case TouchPage::Rec:
            return pTRec;
        case TouchPage::Mval:
            return pTMval;
        case TouchPage::Conn:
            break;
    }
    return pTConn;
}

// Pages are shown before others are hidden, so a page named in both lists would end up hidden.
void ApplyPageChange(PageToggle toggle) {
    const PageChange& c = PageChangeOf(toggle);
    for (TouchPage p : c.shows) DisplayPanel(PanelOf(p));
    for (TouchPage p : c.hides) HidePanel(PanelOf(p));
}

// Every page toggle but `keep`, and the connect toggle, off (values only).
void OtherTogglesOff(int keep) {
    for (int t : kPageToggles)
        if (t != keep) SetCtrlVal(pTSD, t, 0);
    SetCtrlVal(pTSD, TSD_TTOGG_CONNECT, 0);
}

// stop_flag at 0 means a loop is on and video_flag tells which one; with stop_flag at 1 both
// functions answer false.
bool RunLoopActive() { return stop_flag == 0 && video_flag == 0; }
bool VideoLoopActive() { return stop_flag == 0 && video_flag == 1; }

void StopVideoLoop() {
    stop_flag = 1;
    TouchStopCommit();
}

// Press of the five page toggles that keep a RUN loop going.
void PagePress(int own, bool numeric, bool graph) {
    OtherTogglesOff(own);
    // This enables all the buttons and puts RUN in its rest colour even while a loop runs, so the
    // dimming and colour set by PushTSD_RUN have to be applied again right after it.
    DimmTSD_RUNSTOPVIDEObuttons(0);
    if (RunLoopActive()) {
        // The loop's buttons survive the page change.
        Dim(pTSD, TSD_BTNRUN, true);
        Dim(pTSD, TSD_BTNVIDEO, true);
        Dim(pTSD, TSD_BTNGET, true);
        SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchActive);
    } else {
        SetCtrlAttribute(pTSD, TSD_IDLE, ATTR_VISIBLE, 1);
    }
    bool videoStopped = false;
    if (VideoLoopActive()) {
        StopVideoLoop();
        videoStopped = true;
    }
    // With tsd_flag set, the stop has already put the lamps and value backgrounds at rest, so the
    // steps below have nothing left to do.
    if (videoStopped) return;
    if (numeric) {
        SetCtrlAttribute(pTNum, TNUM_TEXTMEASVALUE, ATTR_TEXT_BGCOLOR, kTouchMeasRest);
        SwitchTouchLampsOff(true, false);
    }
    if (graph) {
        SetCtrlAttribute(pTMval, TMVAL_NUMVALUE, ATTR_TEXT_BGCOLOR, kTouchStripRest);
        SetCtrlAttribute(pTMval, TMVAL_NUMMVALUE, ATTR_TEXT_BGCOLOR, kTouchStripRest);
    }
}

int PageToggleCallback(int control, int event, PageToggle toggle) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            PagePress(control, toggle == PageToggle::Num, toggle == PageToggle::Graph);
            break;
        case EVENT_COMMIT:
            SetCtrlVal(pTSD, control, 1);  // the active page's toggle stays on
            ApplyPageChange(toggle);
            break;
    }
    return 0;
}

}  // namespace

// Raising stop_flag is a request that a loop acts on at its next poll. Clearing video_flag as well
// keeps a stopped video from being taken for an active one when stop_flag next goes to 0. The
// tsd_flag test comes last and picks the face whose controls are restored.
void TouchStopCommit() {
    stop_flag = 1;
    video_flag = 0;
    if (tsd_flag)
        TouchStopState();
    else
        DesktopStopCommit();
}

void DimmTSD_RUNSTOPVIDEObuttons(int state) {
    const bool dimmed = state == 1;
    for (int c : {TSD_BTNRUN, TSD_BTNSTOP, TSD_BTNVIDEO, TSD_BUTTONRESET, TSD_BUTTONTEACH,
                  TSD_BTNSEND, TSD_BTNGET, TSD_RBTRAM, TSD_RBTEEPROM, TSD_IDLE})
        Dim(pTSD, c, dimmed);
    SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchButtonRest);
}

// The start toggle is not in this list: the recorder code dims and enables it separately. The
// settings are dimmed at the start press, when the interval has just been taken over for the
// recording.
void DimmTSD_RECsettings(int state) {
    const bool dimmed = state == 1;
    for (int c : {TREC_RBTOUTFILE, TREC_TSD_PICBTNRECFILE, TREC_NUMINCTIME, TREC_NUMINCTIMEADD,
                  TREC_PICBTNINCTIMEUP, TREC_PICBTNINCTIMEDOWN})
        Dim(pTRec, c, dimmed);
}

int CC_TTOGG_Para0(int, int control, int event, void*, int, int) {
    return PageToggleCallback(control, event, PageToggle::Para0);
}
int CC_TTOGG_Para1(int, int control, int event, void*, int, int) {
    return PageToggleCallback(control, event, PageToggle::Para1);
}
int CC_TTOGG_Para2(int, int control, int event, void*, int, int) {
    return PageToggleCallback(control, event, PageToggle::Para2);
}
int CC_TTOGG_Num(int, int control, int event, void*, int, int) {
    return PageToggleCallback(control, event, PageToggle::Num);
}
int CC_TTOGG_Graph(int, int control, int event, void*, int, int) {
    return PageToggleCallback(control, event, PageToggle::Graph);
}

int CC_TTOGG_Recorder(int, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            OtherTogglesOff(control);
            // This has to come first: VideoLoopActive needs stop_flag still at 0, and the stop
            // enables the buttons that the next call dims.
            if (VideoLoopActive()) StopVideoLoop();
            // The timer recorder gets the line to itself: a RUN loop ends at its next poll.
            DimmTSD_RUNSTOPVIDEObuttons(1);
            // At 1, the recorder timer makes its own request on a tick instead of leaving the
            // sample to a loop.
            stop_flag = 1;
            break;
        case EVENT_COMMIT: {
            SetCtrlVal(pTSD, control, 1);
            int recording = 0;
            GetCtrlVal(pTRec, TREC_TBTN_TSDSTARTRECORD, &recording);
            StatusTouch(recording ? "Recorder active!" : "Recorder not active!");
            ApplyPageChange(PageToggle::Recorder);
            break;
        }
    }
    return 0;
}

int CC_TTOGG_Connect(int, int control, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            // A loop is stopped before the overlay opens. If none is running, TouchStopCommit is
            // skipped and the status line keeps its present text.
            if (stop_flag == 0) {
                stop_flag = 1;
                TouchStopCommit();
            }
            stop_flag = 1;
            SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchButtonRest);
            break;
        case EVENT_COMMIT: {
            int on = 0;
            // The toggle has already flipped when the commit arrives, so 0 means it was on before
            // the press. It is set back to 1 and the overlay is not opened a second time.
            GetCtrlVal(pTSD, control, &on);
            SetCtrlVal(pTSD, control, 1);
            if (!on) break;  // the overlay was open already
            DisplayConnectPopup(pTConn);
            // The port and baud rate the overlay opens with are kept as the old settings. Accept
            // starts dimmed, while Discard can be used at once.
            GetCtrlVal(pTConn, TCONN_NUMCOMPORT, &rs232portOld);
            GetCtrlVal(pTConn, TCONN_RINGBAUDRATE, &rs232baudrateOld);
            Dim(pTConn, TCONN_BTNACCEPTCOM, true);
            Dim(pTConn, TCONN_BTNDISCARDCOM, false);
            break;
        }
    }
    return 0;
}

int CC_BTNexittouch(int, int, int event, void*, int, int) {
    switch (event) {
        case EVENT_LEFT_CLICK:
            // The stop runs on the press, while tsd_flag is still set, so the touch face gets its
            // idle state. After the commit clears the flag, TouchStopCommit would restore the
            // desktop face instead.
            if (stop_flag == 0) {
                stop_flag = 1;
                TouchStopCommit();
            }
            break;
        case EVENT_COMMIT:
            tsd_flag = 0;
            stop_flag = 1;
            SetCtrlVal(pPA, PA_TOGGBTNTOUCHPANEL, 0);
            OtherTogglesOff(TSD_TTOGG_NUM);
            SetCtrlVal(pTSD, TSD_TTOGG_NUM, 1);  // marked when the face opens again
            SetCtrlAttribute(pTSD, TSD_BTNRUN, ATTR_CMD_BUTTON_COLOR, kTouchButtonRest);
            SetCtrlAttribute(pTSD, TSD_IDLE, ATTR_VISIBLE, 1);
            // The strip and the overlay go too, so that reopening shows the numeric
            // page alone.
            for (int p :
                 {pTPara0, pTPara1, pTPara2, pTGraph, pTVideo, pTRec, pTNum, pTMval, pTConn})
                HidePanel(p);
            HidePanel(pTSD);
            // The desktop line was last written before the touch face took over; it
            // shows what happened since.
            ShowStatusDesktop();
            break;
    }
    return 0;
}

int CC_TTOGG_Keyboard(int, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    int on = 0;
    GetCtrlVal(pTSD, control, &on);
    if (on) {
        const std::string program = SettingsKeyboardProgram();
        // The launch is tried only when KeyboardProgramAllowed accepts the program, and the handle
        // is kept only when the result is 0 or more. Otherwise pKeyboard stays as it was.
        int handle = 0;
        // A missing program is not an error: the operator simply gets no keyboard.
        if (KeyboardProgramAllowed(program) &&
            LaunchExecutableEx(program, kShowNormal, &handle) >= 0)
            pKeyboard = handle;
    } else if (pKeyboard > 0) {
        TerminateExecutable(pKeyboard);
        // Back to 0, so that switching the toggle off again does not terminate the same handle
        // twice.
        pKeyboard = 0;
    }
    return 0;
}

}  // namespace kvex
