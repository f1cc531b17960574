#include "display/run_control.h"

#include "core/records.h"
#include "core/ui_helpers.h"
#include "core/uir.h"
#include "display/bar_graph.h"
#include "display/display_panels.h"
#include "display/trend_graph.h"
#include "display/video_graph.h"
#include "link/com232.h"
#include "link/frame.h"
#include "link/link_counters.h"
#include "link/measurement.h"
#include "link/parameter_transfer.h"
#include "platform/platform.h"

const char* const kHelpRun =
    "START-BUTTON:\nStart the continuous serial RS232\ndata-transfer between PC and "
    "K-VEX\nsensor. 16 words are transferred!";
const char* const kHelpStop =
    "STOP-BUTTON:\nStops the serial RS232-data-\ntransfer between PC and\nK-VEX sensor.";
const char* const kHelpVideo =
    "VIDEO-BUTTON:\nTransfer video-signal (pixel-info)\n= intensity profile at CCD-line,\nvia "
    "RS232 communication to PC.";

namespace {

// The transfer controls the VIDEO loop dims and STOP enables again.
void DimTransferControls(bool dimmed) {
    for (int c : {PA_BTNVIDEO, PA_BTNRUN, PA_BUTTONTEACH, PA_BUTTONRESET, PA_BTNSEND, PA_BTNGET,
                  PA_RBTRAM, PA_RBTEEPROM})
        Dim(pPA, c, dimmed);
}

}  // namespace

void PushRUN() {
    Show(pPA, PA_STRIPCHART, true);
    Show(pPA, PA_GRAPH_A, true);
    Show(pPA, PA_GRAPH_B, true);
    Show(pPA, PA_TOGGBTNZOOM, true);
    Show(pPA, PA_RINGGTYPE, true);
    Show(pPA, PA_GRAPHVIDEOMASTER, false);
    Show(pPA, PA_GRAPHVIDEOSLAVE, false);
    Dim(pRec, REC_CBTNSTARTRECORD, true);
    Dim(pPA, PA_BTNRUN, true);
    Dim(pPA, PA_BTNVIDEO, true);

    stop_flag = graph_flag = rx_flag = 0;
    double sent = Timer();
    int code = Code(Command::RawMeasurement);
    PushGETRAW(code);  // on a time-out it has set stop_flag and the status text

    int strays = StrayFrames();
    int tornRepeats = 0;
    for (;;) {
        bool taken = false;
        if (graph_flag == 1) {
            // The receive path lets only the reply to the current request through.
            CopyPPtoRAWVars(code);
            graph_flag = 0;
            FlushBoth(rs232port);
            taken = true;
        }
        // A frame that answered none of our requests is not shown, but the loop does not
        // sit out the silence limit for it: the same request goes again at once (the
        // other code would leave the loop one reply behind for good).
        // A torn reply is asked for again too; only the first repeat since the last
        // good reply restarts the silence limit, so a line that keeps tearing its replies
        // still ends the loop.
        const bool torn = DropTornFrame(rs232port);
        const bool stray = StrayFrames() != strays;
        strays = StrayFrames();
        if (rx_flag > 0 || stray) {
            FlushBoth(rs232port);
            CopyVarsToPP(0);
            if (rx_flag > 0) code = NextMeasurementCode(code);
            FillTxBuf(static_cast<uint16_t>(code), 0, pp);
            if (rx_flag > 0) tornRepeats = 0;
            if (torn) ++tornRepeats;
            rx_flag = 0;
            if (tornRepeats <= 1) sent = Timer();
            SendFrame(rs232port, szWriteBuf);
        }
        // The taken values are drawn while the next reply is on its way: the screen shows
        // them at the coming event pass either way, and the line need not wait for it.
        if (taken) {
            PlotRAWGraph();
            PlotVIDEOBarGraph();
        }
        if (Timer() - sent > 2 * TIMEOUT) {
            CountTimeout();
            StatusDesktop("Timeout RS232-Line!");
            stop_flag = -1;
            break;
        }
        ProcessSystemEvents();
        if (stop_flag != 0) break;
    }

    rx_flag = graph_flag = 0;
    FlushBoth(rs232port);
    Dim(pPA, PA_BTNRUN, false);  // VIDEO and the recorder wait for STOP
}

void PushVIDEO() {
    Show(pPA, PA_STRIPCHART, false);
    Show(pPA, PA_RINGGTYPE, false);
    Show(pPA, PA_TOGGBTNZOOM, false);
    Show(pPA, PA_GRAPHVIDEOMASTER, true);
    Show(pPA, PA_GRAPHVIDEOSLAVE, true);
    DimTransferControls(true);

    stop_flag = 0;
    timeout_flag = 0;
    int code = 18;  // the first request is 8
    while (stop_flag == 0) {
        code = NextMeasurementCode(code);
        if (!ReadVideoCycle(code)) {
            stop_flag = 1;
            break;
        }
        SetAxisScalingMode(pPA, PA_GRAPHVIDEOMASTER, VAL_XAXIS, VAL_MANUAL, 1.0, ccdvirtpixel);
        SetAxisScalingMode(pPA, PA_GRAPHVIDEOSLAVE, VAL_XAXIS, VAL_MANUAL, 1.0, ccdvirtpixel);
        PlotVIDEOCurveA(adcbufA, thdArrayA, xArray8);
        PlotVIDEOCurveB(adcbufB, thdArrayB, xArray8);
        PlotVIDEOBarGraph();
    }

    InstallRxCallback();
    FlushBoth(rs232port);
}

void DesktopRunPress() {
    WriteDummyFrame(rs232port);
    SetTrendTraceColours(pPA, PA_STRIPCHART);
}

void DesktopStopCommit() {
    DimTransferControls(false);
    Dim(pRec, REC_CBTNSTARTRECORD, false);
}
