/*
 * Lays out the main panel for the RUN and VIDEO loops and lifts the dimming afterwards. PushRUN
 * and PushVIDEO set visibility and dimming first, then stay inside the loop call, which comes back
 * into this code for payloads and drawing. Trend and video graphs exclude each other, and the view
 * last started stays up after its loop has ended.
 */
#include "faces/common/run_control.h"

#include <algorithm>

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/bar_graph.h"
#include "faces/common/display_panels.h"
#include "faces/common/trend_graph.h"
#include "faces/common/ui_helpers.h"
#include "faces/common/video_graph.h"
#include "link/com232.h"
#include "link/parameter_transfer.h"
#include "link/run_loop.h"

namespace kvex {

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

// The statistics strip and the trend's own buttons come and go with the trend.
constexpr int kTrendTools[] = {PA_TEXTSTATS1,    PA_TEXTSTATS2,     PA_BTNSTATRESET,
                               PA_TOGGBTNFREEZE, PA_BTNSAVEPICTURE, PA_BTNSAVEDATA};

}  // namespace

namespace {

// The desktop sends the panel's first parameter set with every request.
class DesktopRun : public RunLoopFace {
public:
    void Payload(int, uint16_t words[16]) override {
        // The shared `pp` has to be filled before the copy, or the request would carry the words
        // of an earlier one. The request number is ignored.
        CopyVarsToPP(0);
        std::copy(pp, pp + 16, words);
    }
    void SampleTaken(const Sample& sample) override {
        PlotRAWGraph(sample);
        PlotVIDEOBarGraph();
    }
    void Silent() override {
        StatusDesktop("Timeout RS232-Line!");
        // Ends the loop from inside, so PushRUN returns and enables its button again, while VIDEO
        // and the recorder start stay dimmed.
        stop_flag = -1;
    }
};

void ShowVideoCycle() {
    PlotVideoCycle(kDesktopVideoGraphs);
    PlotVIDEOBarGraph();
}

}  // namespace

void PushRUN() {
    Show(pPA, PA_STRIPCHART, true);
    Show(pPA, PA_GRAPH_A, true);
    Show(pPA, PA_GRAPH_B, true);
    Show(pPA, PA_TOGGBTNZOOM, true);
    Show(pPA, PA_RINGGTYPE, true);
    for (int c : kTrendTools) Show(pPA, c, true);
    Show(pPA, PA_GRAPHVIDEOMASTER, false);
    Show(pPA, PA_GRAPHVIDEOSLAVE, false);
    Dim(pRec, REC_CBTNSTARTRECORD, true);
    // The loop runs inside this button's handler, so a second press must not start another one
    // within it.
    Dim(pPA, PA_BTNRUN, true);
    Dim(pPA, PA_BTNVIDEO, true);

    DesktopRun face;
    RunMeasurementLoop(face);

    Dim(pPA, PA_BTNRUN, false);  // VIDEO and the recorder wait for STOP
}

void PushVIDEO() {
    Show(pPA, PA_STRIPCHART, false);
    Show(pPA, PA_RINGGTYPE, false);
    Show(pPA, PA_TOGGBTNZOOM, false);
    // The video graphs take the trend's place.
    for (int c : kTrendTools) Show(pPA, c, false);
    Show(pPA, PA_GRAPHVIDEOMASTER, true);
    Show(pPA, PA_GRAPHVIDEOSLAVE, true);
    DimTransferControls(true);

    // Returns only when the loop has ended, so the layout has to be complete before it. Nothing is
    // enabled afterwards: the dimmed buttons wait for DesktopStopCommit.
    RunVideoLoop(ShowVideoCycle);
}

void DesktopRunPress() {
    WriteDummyFrame(rs232port);
    SetTrendTraceColours(pPA, PA_STRIPCHART);
}

void DesktopStopCommit() {
    // Also lifts the dimming PushRUN leaves on VIDEO, which is in the shared list.
    DimTransferControls(false);
    Dim(pRec, REC_CBTNSTARTRECORD, false);
}

}  // namespace kvex
