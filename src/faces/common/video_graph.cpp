/*
 * Draws the video signal of both sensors, each with a flat threshold line, on the desktop or the
 * touch face. A VideoGraphs value names the face; the two PlotVIDEOCurve functions pick its graph
 * and hand over to PlotVideoCurve. A slider callback refills its sensor's threshold array and
 * redraws from the samples still in adcbufA or adcbufB, so it needs no new data from the sensor.
 * PlotVideoCycle redraws both graphs and is the only function here that sets the x range.
 */
#include "faces/common/video_graph.h"

#include "core/records.h"
#include "core/uir.h"
#include "faces/common/display_panels.h"
#include "measure/units.h"
#include "platform/platform_panels.h"

namespace kvex {

namespace {

// samples, threshold and x must each hold at least MAXPOINT entries, since the loop and PlotXY run
// over that full length whatever ccdvirtpixel is.
void PlotVideoCurve(int panel, int graph, const uint16_t* samples, const uint16_t* threshold,
                    const double* x) {
    double y[MAXPOINT], t[MAXPOINT];
    for (int i = 0; i < MAXPOINT; ++i) {
        y[i] = samples[i];
        t[i] = threshold[i];
    }
    // Both y axes get the same fixed range, so heights stay comparable from one redraw to the next
    // instead of following the signal.
    SetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, ADCMAX);
    SetAxisScalingMode(panel, graph, VAL_RIGHT_YAXIS, VAL_MANUAL, 0.0, ADCMAX);
    // Plot handle -1 stands for all plots of the graph; without this call the old curves would
    // stay under the new ones.
    DeleteGraphPlot(panel, graph, -1);
    PlotXY(panel, graph, x, y, MAXPOINT, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, VAL_RED);
    PlotXY(panel, graph, x, t, MAXPOINT, VAL_THIN_STEP, VAL_NO_POINT, VAL_SOLID, VAL_DK_GREEN);
}

const char* const kHelpMaster =
    "VIDEO-GRAPH-MASTER:\nVisualizes the actual video signal\nof the MASTER-sensor. The "
    "video\nsignal represents the analog-value\nof each pixel over the CCD-line.\nBecause of "
    "the limited baudrate via\nthe serial RS232 interface, the\nvideo graph is refreshed "
    "slowly !";
const char* const kHelpSlave =
    "VIDEO-GRAPH-SLAVE:\nVisualizes the actual video signal\nof the SLAVE-sensor. The "
    "video\nsignal represents the analog-value\nof each pixel over the CCD-line.\nBecause of "
    "the limited baudrate via\nthe serial RS232 interface, the\nvideo graph is refreshed "
    "slowly !";

// A slider redraws the video graph of the face it sits on.
int SliderChanged(int panel, int control, uint16_t* line, bool master) {
    int value = 0;
    GetCtrlVal(panel, control, &value);
    FillThresholdLine(line, static_cast<uint16_t>(value & 0xFFFF));
    // A slider on pTPara1 or pTPara2 belongs to the touch face; any other panel counts as desktop.
    const bool touch = panel == pTPara1 || panel == pTPara2;
    const VideoGraphs& on = touch ? kTouchVideoGraphs : kDesktopVideoGraphs;
    if (master)
        PlotVIDEOCurveA(on, adcbufA, thdArrayA, xArray8);
    else
        PlotVIDEOCurveB(on, adcbufB, thdArrayB, xArray8);
    return 0;
}

}  // namespace

// Holds the address of the panel handle, not its value, because the handle is filled in only at
// load; the plot functions read it at each draw.
const VideoGraphs kDesktopVideoGraphs = {&pPA, PA_GRAPHVIDEOMASTER, PA_GRAPHVIDEOSLAVE};
const VideoGraphs kTouchVideoGraphs = {&pTVideo, TVIDEO_GRAPHVIDEOMASTER, TVIDEO_GRAPHVIDEOSLAVE};

void PlotVIDEOCurveA(const VideoGraphs& on, const uint16_t* samples, const uint16_t* threshold,
                     const double* x) {
    PlotVideoCurve(*on.panel, on.master, samples, threshold, x);
}

void PlotVIDEOCurveB(const VideoGraphs& on, const uint16_t* samples, const uint16_t* threshold,
                     const double* x) {
    PlotVideoCurve(*on.panel, on.slave, samples, threshold, x);
}

void PlotVideoCycle(const VideoGraphs& on) {
    SetAxisScalingMode(*on.panel, on.master, VAL_XAXIS, VAL_MANUAL, 1.0, ccdvirtpixel);
    SetAxisScalingMode(*on.panel, on.slave, VAL_XAXIS, VAL_MANUAL, 1.0, ccdvirtpixel);
    PlotVIDEOCurveA(on, adcbufA, thdArrayA, xArray8);
    PlotVIDEOCurveB(on, adcbufB, thdArrayB, xArray8);
}

void FillThresholdLine(uint16_t* line, uint16_t percent) {
    const uint16_t level = VideoThresholdCounts(percent, ADCMAX);
    for (int i = 0; i < MAXPOINT; ++i) line[i] = level;
}

int CC_SLIDEVideoTHD_A(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    return SliderChanged(panel, control, thdArrayA, true);
}

int CC_SLIDEVideoTHD_B(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_VAL_CHANGED) return 0;
    return SliderChanged(panel, control, thdArrayB, false);
}

int CC_GRAPHVideoMaster(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_RIGHT_CLICK) ToggleGraphHelp(panel, control, 40, 30, kHelpMaster);
    return 0;
}

int CC_GRAPHVideoSlave(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_RIGHT_CLICK) ToggleGraphHelp(panel, control, 60, 30, kHelpSlave);
    return 0;
}

}  // namespace kvex
