/*
 * Runs the touch face's RUN and VIDEO measurements and sets pages, buttons and lamps before and
 * after them. Each of the two loops keeps control until stop_flag is set or the line fails. RUN
 * sends one request at a time and pumps events while it waits; graph_flag and rx_flag, set outside
 * the loop, tell it that a reply is in, and tmrirq_flag turns the next request into a recorder
 * sample. VIDEO reads whole cycles through ReadVideoCycle instead and reinstalls the receive
 * callback when it ends.
 */
#include "touch/touch_loops.h"

#include "core/records.h"
#include "core/ui_helpers.h"
#include "core/uir.h"
#include "display/trend_graph.h"
#include "display/video_graph.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/measurement.h"
#include "platform/platform.h"
#include "touch/touch_displays.h"
#include "touch/touch_navigation.h"
#include "touch/touch_recorder.h"
#include "touch/touch_rules.h"

namespace {

// The touch RUN loop sends no parameter set with its own requests.
void SendZeroPayload(int code) {
    // The request is left in szWriteBuf after sending, which is what lets the RUN loop repeat it
    // unchanged when the reply arrives torn.
    uint16_t zero[16] = {};
    FillTxBuf(static_cast<uint16_t>(code), 0, zero);
    SendFrame(rs232port, szWriteBuf);
}

// RUN needs a page that shows values, so it keeps the numeric or the graph page if its toggle is
// on. With another page up, say the recorder, both toggles read 0 and the last branch switches to
// the numeric page.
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

// STOP can land while a recorder request is on its way: its reply still belongs to the
// recording, and left on the line it would only be thrown away by the next transaction.
void AwaitPendingRecorderSample(double sent) {
    while (graph_flag == 0 && Timer() - sent <= TIMEOUT) ProcessSystemEvents();
    // After a wait that ran out, graph_flag is still 0 and no sample is recorded.
    if (graph_flag == 1 && rx_flag == Code(Command::RecorderValues)) {
        CopyPPtoRAWVars(Code(Command::RecorderValues));
        RecordSampleFromRunLoop();
    }
}

}  // namespace

void ColourRecorderIndicators(int colour) {
    for (auto [panel, led] : {std::pair{pTSD, TSD_LEDREC}, {pTRec, TREC_LEDREC}}) {
        // On and off colours are the same, so the lamp shows this colour whatever its value.
        SetCtrlAttribute(panel, led, ATTR_ON_COLOR, colour);
        SetCtrlAttribute(panel, led, ATTR_OFF_COLOR, colour);
        SetCtrlVal(panel, led, 1);
    }
}

void ShowRecorderIndicators(bool visible) {
    Show(pTSD, TSD_LEDREC, visible);
    Show(pTRec, TREC_LEDREC, visible);
}

// Undoes what RUN and VIDEO did to the buttons and value fields. The status frame colour is not
// touched here, so a red time-out frame lasts; both loops reset it when they start.
void RestoreTouchIdleState() {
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

    // Cleared before the first request, so a leftover reply flag cannot pass for its answer.
    // stop_flag must be cleared before PushGETRAW, which may set it again.
    stop_flag = graph_flag = rx_flag = 0;
    timeout_flag = 0;
    int activity = 0;
    bool silent = false;
    int tornRepeats = 0;
    double sent = Timer();
    int code = Code(Command::RawMeasurement);
    PushGETRAW(code);  // on a time-out it has set stop_flag and the status text

    for (;;) {
        if (graph_flag == 1) {
            if (rx_flag == Code(Command::RawMeasurement) ||
                rx_flag == Code(Command::MeasuredValues)) {
                CopyPPtoRAWVars(code);
                PlotTSD_RAWGraph();
                PlotTSD_VIDEOBarGraph();
            } else if (rx_flag == Code(Command::RecorderValues) &&
                       code == Code(Command::RecorderValues)) {
                // Only the reply to our own recorder request is a sample; a stray 19
                // would be unpacked with another layout.
                CopyPPtoRAWVars(code);
                RecordSampleFromRunLoop();
            }
            graph_flag = 0;
            FlushBoth(rs232port);
        }
        if (rx_flag == 0 && DropTornFrame(rs232port)) {
            // A torn reply answered nothing: the same request goes again. Only the first
            // repeat since the last good reply restarts the silence limit.
            if (++tornRepeats == 1) sent = Timer();
            SendFrame(rs232port, szWriteBuf);
        }
        if (rx_flag > 0) {
            tornRepeats = 0;
            FlushBoth(rs232port);
            // A tick that came after the recording was stopped asks for nothing.
            if (tmrirq_flag == 1 && tmr_flag != 1) tmrirq_flag = 0;
            if (tmrirq_flag == 0) {
                code = NextMeasurementCode(code);
                // Cleared before sending; done afterwards it could wipe the mark of a fast reply.
                rx_flag = 0;
                sent = Timer();
                SendZeroPayload(code);
                activity = NextActivityCounter(activity);
                StatusTouch(ActivityStatus(activity));
            } else {
                // A recorder tick takes the place of one measurement request; the reply to it lets
                // the measurement codes go on.
                NoteRecorderRequest();
                code = Code(Command::RecorderValues);
                rx_flag = 0;
                sent = Timer();
                SendZeroPayload(code);
                tmrirq_flag = 0;
            }
        }
        // Counted from sent, which repeats after torn replies move only once, so a line that
        // delivers nothing but torn frames also times out.
        if (Timer() - sent > 2 * TIMEOUT) {
            CountTimeout();
            StatusTouch("Timeout RS232-Line!");
            SetCtrlAttribute(pTSD, TSD_STATUS, ATTR_FRAME_COLOR, kTouchAlarm);
            stop_flag = 1;
            timeout_flag = 1;
            silent = true;
            break;
        }
        // STOP and the recorder timer get their turn here, hence the check of stop_flag right
        // after.
        ProcessSystemEvents();
        if (stop_flag != 0) break;
    }

    if (silent) {
        // The face returns to rest by itself; the red frame stays.
        TouchStopCommit();
        if (tmr_flag == 1) ColourRecorderIndicators(kTouchAlarm);
    } else if (code == Code(Command::RecorderValues) && rx_flag == 0) {
        // sent is the time of that request, so only the rest of TIMEOUT is waited: if STOP comes
        // after a quarter of it, three quarters remain.
        AwaitPendingRecorderSample(sent);
    }
    rx_flag = graph_flag = 0;
    FlushBoth(rs232port);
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
    // STOP stays usable. RUN does not dim SEND, teach and reset, but VIDEO dims them too.
    for (int c : {TSD_BTNVIDEO, TSD_BTNRUN, TSD_BUTTONRESET, TSD_BUTTONTEACH, TSD_BTNGET,
                  TSD_BTNSEND, TSD_RBTRAM, TSD_RBTEEPROM})
        Dim(pTSD, c, true);

    stop_flag = 0;
    timeout_flag = 0;
    int code = 18;  // the first request is 8
    while (stop_flag == 0) {
        code = NextMeasurementCode(code);
        if (!ReadVideoCycle(code)) {
            stop_flag = 1;
            break;
        }
        SetAxisScalingMode(pTVideo, TVIDEO_GRAPHVIDEOMASTER, VAL_XAXIS, VAL_MANUAL, 1.0,
                           ccdvirtpixel);
        SetAxisScalingMode(pTVideo, TVIDEO_GRAPHVIDEOSLAVE, VAL_XAXIS, VAL_MANUAL, 1.0,
                           ccdvirtpixel);
        PlotVIDEOCurveA(adcbufA, thdArrayA, xArray8);
        PlotVIDEOCurveB(adcbufB, thdArrayB, xArray8);
        PlotTSD_VIDEOBarGraph();
    }

    // STOP and a failed read both leave the loop through here, so the receive callback is back and
    // leftover bytes are dropped whichever ended it.
    InstallRxCallback();
    FlushBoth(rs232port);
}

void TouchRunPress() {
    for (int p : {pTPara0, pTPara1, pTPara2, pTConn, pTVideo}) HidePanel(p);
    // The NUM and GRAPH toggles are left as they are, because ChooseRunPage reads them to pick the
    // page.
    for (int c : {TSD_TTOGG_PARA0, TSD_TTOGG_PARA1, TSD_TTOGG_PARA2, TSD_TTOGG_CONNECT})
        SetCtrlVal(pTSD, c, 0);
    SetTrendTraceColours(pTGraph, TGRAPH_STRIPCHART);
}

void TouchStopState() {
    RestoreTouchIdleState();
    StatusTouch("RS232 data-transfer stopped!");
}
